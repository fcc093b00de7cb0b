// The simulator's control line: the requests a test under Wine sends, and a
// restart that keeps the port while forgetting what came before.
#include "serial/COMUtils.h"
#include "sim/TSimControl.h"
#include "tests/support/ReceiveCOM.h"

#include <gtest/gtest.h>

namespace {

TEST(SimControl, answersRequestsAndRestartsOnTheSamePort) {
    TSimulatedDetector Detector;
    ASSERT_TRUE(Detector.Start());
    TSimControl Control(Detector);
    const std::string Path = Detector.PortPath();

    TCOMHandle Port = NoCOMPort;
    ASSERT_TRUE(OpenCOMPort(Path, 19200, Port));
    WriteCOMString(Port, "+v\r+ms=00\r");
    EXPECT_EQ(ReceiveCOM(Port, 22), "TQH3.001.007\r\nOK\r\nOK\r\n");
    EXPECT_EQ(Control.Answer("commands"), "ok 2\n+v\n+ms=00");
    // Sent together: the write came before "+v" was answered, an overlap.
    EXPECT_EQ(Control.Answer("state"), "ok 0 1 1");

    const struct {
        const char* Request;
        const char* Reply;
    } Cases[] = {
        {"fault silent", "ok"},
        {"delay 20", "ok"},
        {"reset --loop", "error an option without its value"},
        {"reset --loop maybe", "error bad value for --loop: maybe"},
        {"reset --colour red", "error unknown option: --colour"},
        {"fault", "error unknown request: fault"},
        {"fault often", "error bad value for --fault: often"},
        {"delay -1", "error bad value for --delay: -1"},
        {"unplug", "error unknown request: unplug"},
        {"reset --firmware TKC3.001.009 --tamper no", "ok"},
        {"state", "ok 1 0 0"},
        {"commands", "ok 0"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Request);
        EXPECT_EQ(Control.Answer(C.Request), C.Reply);
    }

    // The reset holds: same port, new firmware, no fault, nothing received.
    EXPECT_EQ(Detector.PortPath(), Path);
    WriteCOMString(Port, "+v\r");
    EXPECT_EQ(ReceiveCOM(Port, 18), "TKC3.001.009\r\nOK\r\n");
    EXPECT_EQ(Detector.Commands(), std::vector<std::string>{"+v"});
    CloseCOMPort(Port);
}

} // namespace
