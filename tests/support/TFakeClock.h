// A clock for tests: time moves only when the code under test sleeps, and a
// sleep of N ms takes only N * RealMicrosPerMs real microseconds, so the
// other side of a pty still gets a moment to answer. A far side that runs on
// this clock itself (TDetectorBox) is stepped by OnSleep instead, with no
// real time at all.
#pragma once

#include "protocol/TClock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

class TFakeClock : public TClock {
public:
    explicit TFakeClock(std::uint32_t Start = 0, unsigned RealMicrosPerMs = 20)
        : FNow(Start), FRealMicrosPerMs(RealMicrosPerMs) {}

    std::uint32_t GetTickCount() override { return FNow.load(); }
    void Sleep(std::uint32_t Milliseconds) override {
        FNow += Milliseconds;
        FSlept += Milliseconds;
        if (FRealMicrosPerMs > 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(Milliseconds * FRealMicrosPerMs));
        }
        if (OnSleep) {
            OnSleep(FNow.load());
        }
    }

    // Called after every sleep with the time it ended at.
    std::function<void(std::uint32_t)> OnSleep;

    // Virtual milliseconds slept so far.
    std::uint64_t Slept() const { return FSlept.load(); }

private:
    std::atomic<std::uint32_t> FNow;
    std::atomic<std::uint64_t> FSlept{0};
    unsigned FRealMicrosPerMs;
};
