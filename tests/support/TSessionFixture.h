// A detector line with the recording host, the built-in rules and the main
// window's controller on it: the common ground of the protocol tests. The detector is on an
// in-memory line on the fake clock (Start), or a simulator on a real pseudo-terminal behind the
// system's serial port (StartOnPty).
#pragma once

#include "protocol/TConnectController.h"
#include "protocol/TDetectorLine.h"
#include "serial/TCOMPort.h"
#include "sim/TMemoryLine.h"
#include "tests/support/TFakeClock.h"
#include "tests/support/TRecordingFrontEnd.h"
#include "tests/support/TTestRules.h"

#include <gtest/gtest.h>

#include <memory>

inline constexpr TContactMode Open = TContactMode::NormallyOpen;
inline constexpr TContactMode Closed = TContactMode::NormallyClosed;

// The mode a simulated detector holds as 0 (normally open) or 1.
constexpr TContactMode SimMode(int Mode) {
    return Mode == 0 ? Open : Closed;
}

class TSessionFixture : public ::testing::Test {
protected:
    // A detector with `Options` on an in-memory line, and a session on it.
    void Start(TSimOptions Options, bool Admin = false) {
        Controller.reset();
        Session.reset();
        Line = std::make_unique<TMemoryLine>(Clock, Options);
        FrontEnd.Port = "COM3";
        MakeSession(Admin);
    }
    // A fresh line with no session yet, for a test that plays the detector.
    void StartScripted() {
        Controller.reset();
        Session.reset();
        Line = std::make_unique<TMemoryLine>(Clock);
        FrontEnd.Port = "COM3";
    }
    // A session on the line there is (Start's, or a bare one).
    void MakeSession(bool Admin = false) {
        Controller.reset();
        Session.reset();
        if (!Line) {
            Line = std::make_unique<TMemoryLine>(Clock);
        }
        Session =
            std::make_unique<TDetectorLine>(FrontEnd, Clock, *Line, BuiltInTestRules(), Admin);
        Controller = std::make_unique<TConnectController>(FrontEnd, *Session);
    }

    TFakeClock Clock{0, 0};
    TRecordingFrontEnd FrontEnd;
    std::unique_ptr<TMemoryLine> Line;
    std::unique_ptr<TDetectorLine> Session;
    std::unique_ptr<TConnectController> Controller;
};
