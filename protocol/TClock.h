// The millisecond tick counter and sleep the exchange waits with. Tests
// inject a clock of their own so that 25-second paths run in moments.
#pragma once

#include <cstdint>

class TClock {
public:
    virtual ~TClock() = default;
    // Milliseconds since some start; wraps at 2^32. Differences of two
    // readings taken as unsigned 32-bit numbers are elapsed times.
    virtual std::uint32_t GetTickCount() = 0;
    virtual void Sleep(std::uint32_t Milliseconds) = 0;
};

// The real clock: steady time and a real sleep.
class TSystemClock : public TClock {
public:
    std::uint32_t GetTickCount() override;
    void Sleep(std::uint32_t Milliseconds) override;
};
