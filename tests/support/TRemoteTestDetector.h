// A simulated detector in a detector-sim process started with --control:
// the test reaches the detector through one port and sets it up or reads
// what it received through the other (requests in TSimControl.h). A reply
// that does not come is a test failure.
#pragma once

#include "serial/COMUtils.h"
#include "tests/support/TTestDetector.h"

#include <string>
#include <vector>

class TRemoteTestDetector : public TTestDetector {
public:
    TRemoteTestDetector(std::string Port, std::string ControlPort);
    ~TRemoteTestDetector() override;
    TRemoteTestDetector(const TRemoteTestDetector&) = delete;
    TRemoteTestDetector& operator=(const TRemoteTestDetector&) = delete;

    bool Start(const TSimOptions& Options = {}) override;
    std::string PortPath() const override { return FPort; }
    std::vector<std::string> Commands() const override;
    int Overlaps() const override { return State(2); }
    int LoopMode() const override { return State(0); }
    int TamperMode() const override { return State(1); }
    void SetFault(TSimFault Fault) override;
    void SetDelay(unsigned DelayMs) override;

    // Sends `Request` and returns its reply's lines: the first, and as many
    // more as a number after its "ok " says when `Counted`. Empty when the
    // control line does not answer.
    std::vector<std::string> Ask(const std::string& Request, bool Counted = false) const;

private:
    int State(int Index) const;
    bool AskOk(const std::string& Request) const;

    std::string FPort;
    std::string FControlPort;
    mutable TCOMHandle FControl = NoCOMPort;
};
