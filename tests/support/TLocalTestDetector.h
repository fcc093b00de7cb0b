// A simulated detector in the test's own process, on a pseudo-terminal of
// its own. POSIX only, header only.
#pragma once

#include "sim/TSimulatedDetector.h"
#include "tests/support/TTestDetector.h"

#include <memory>

// Passes each call of the detector interface to a simulator object that Start creates. The other
// methods use that object without a check, so Start must come first.
class TLocalTestDetector : public TTestDetector {
public:
    bool Start(const TSimOptions& Options = {}) override {
        // A second Start replaces the simulator, and the commands, modes and overlap count of the
        // earlier one go with it.
        FDetector = std::make_unique<TSimulatedDetector>(Options);
        return FDetector->Start();
    }
    std::string PortPath() const override { return FDetector->PortPath(); }
    std::vector<std::string> Commands() const override { return FDetector->Commands(); }
    int Overlaps() const override { return FDetector->Overlaps(); }
    int LoopMode() const override { return FDetector->LoopMode(); }
    int TamperMode() const override { return FDetector->TamperMode(); }
    void SetFault(TSimFault Fault) override { FDetector->SetFault(Fault); }
    void SetDelay(unsigned DelayMs) override { FDetector->SetDelay(DelayMs); }

private:
    std::unique_ptr<TSimulatedDetector> FDetector;
};
