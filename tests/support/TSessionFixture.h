// A detector session on a simulated detector's pty, with the fake clock and
// the recording front end: the common ground of the protocol tests.
#pragma once

#include "protocol/TDetectorSession.h"
#include "rules/FilterUnit.h"
#include "sim/TSimulatedDetector.h"
#include "tests/support/TFakeClock.h"
#include "tests/support/TRecordingFrontEnd.h"

#include <gtest/gtest.h>

#include <memory>

class TSessionFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UpdateFilter(); }

    // Starts a simulator and a session on its port.
    void Start(TSimOptions Options, bool Admin = false) {
        Sim = std::make_unique<TSimulatedDetector>(Options);
        ASSERT_TRUE(Sim->Start());
        FrontEnd.Port = Sim->PortPath();
        MakeSession(Admin);
    }
    void MakeSession(bool Admin = false) {
        Session = std::make_unique<TDetectorSession>(FrontEnd, Clock, Admin);
    }

    TFakeClock Clock;
    TRecordingFrontEnd FrontEnd;
    std::unique_ptr<TSimulatedDetector> Sim;
    std::unique_ptr<TDetectorSession> Session;
};
