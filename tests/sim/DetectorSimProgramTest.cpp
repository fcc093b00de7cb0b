// The detector-sim program, run as a child the way a script or test runs it.
#include "serial/COMUtils.h"
#include "tests/support/TChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

using namespace std::chrono_literals;

// detector-sim with `Arguments`.
class TSimProcess : public TChildProcess {
public:
    explicit TSimProcess(std::vector<std::string> Arguments)
        : TChildProcess(DETECTOR_SIM_PATH, std::move(Arguments)) {}
};

// Returns whatever has come when "OK" and its line end appear or 2 s pass, so a missing reply
// shows up as a text mismatch.
std::string Reply(TCOMHandle Port) {
    std::string All;
    const auto Deadline = std::chrono::steady_clock::now() + 2000ms;
    while (All.find("OK\r\n") == std::string::npos && std::chrono::steady_clock::now() < Deadline) {
        std::string Part;
        ReadCOMString(Port, Part);
        All += Part;
        std::this_thread::sleep_for(5ms);
    }
    return All;
}

TEST(DetectorSimProgram, servesUntilItsInputEnds) {
    TSimProcess Sim({"--firmware", "TKC3.001.009", "--loop", "no"});
    ASSERT_TRUE(Sim.Running());
    // The first output line is the port's path, so reading it also waits until there is a port to
    // open.
    const std::string Path = Sim.FirstLine();
    ASSERT_FALSE(Path.empty());

    TCOMHandle Port = NoCOMPort;
    ASSERT_TRUE(OpenCOMPort(Path, 19200, Port));
    WriteCOMString(Port, "+v\r");
    EXPECT_EQ(Reply(Port), "TKC3.001.009\r\nOK\r\n");
    WriteCOMString(Port, "+ms\r");
    EXPECT_EQ(Reply(Port), "00\r\nOK\r\n");
    CloseCOMPort(Port);

    Sim.CloseStdin();
    EXPECT_EQ(Sim.WaitExit(), 0);
}

TEST(DetectorSimProgram, endsCleanlyOnTerminate) {
    TSimProcess Sim({"--fault", "silent"});
    // TChildProcess starts the child with SIGTERM's default action, so the signal must wait until
    // the program shows that it is up.
    ASSERT_FALSE(Sim.FirstLine().empty());
    Sim.Signal(SIGTERM);
    // A child killed by SIGTERM would give 128 + 15 = 143, so 0 means it exited by itself.
    EXPECT_EQ(Sim.WaitExit(), 0);
}

TEST(DetectorSimProgram, refusesABadOption) {
    TSimProcess Sim({"--fault", "sometimes"});
    EXPECT_EQ(Sim.FirstLine(), "");
    EXPECT_EQ(Sim.WaitExit(), 2);
}

} // namespace
