// The simulated detector a test talks to, wherever it lives: in the test's
// own process (POSIX, a pseudo-terminal of its own), or in a detector-sim
// process reached over its control line (a Windows build under Wine, where
// the detector's pseudo-terminal is a COM port).
#pragma once

#include "sim/TSimOptions.h"

#include <memory>
#include <string>
#include <vector>

class TTestDetector {
public:
    virtual ~TTestDetector() = default;

    // Becomes a fresh detector with `Options`: nothing received yet.
    virtual bool Start(const TSimOptions& Options = {}) = 0;
    // The name a port opens to reach it.
    virtual std::string PortPath() const = 0;
    // Every command received since Start, without its CR, in order.
    virtual std::vector<std::string> Commands() const = 0;
    // Commands that came while an earlier reply was pending or going out.
    virtual int Overlaps() const = 0;
    virtual int LoopMode() const = 0;
    virtual int TamperMode() const = 0;
    virtual void SetFault(TSimFault Fault) = 0;
    virtual void SetDelay(unsigned DelayMs) = 0;
};

// The detector named by DS_TEST_DETECTOR_PORT (the port) and
// DS_TEST_DETECTOR_CONTROL (its control line) when those are set; otherwise
// one in this process where the platform allows it. Null when there is
// none, and `Reason` says why.
std::unique_ptr<TTestDetector> MakeTestDetector(std::string& Reason);
