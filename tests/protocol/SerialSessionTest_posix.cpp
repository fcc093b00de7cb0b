// The detector session on the system's serial port: the simulated detector
// on a real pseudo-terminal, the line's settings as the kernel holds them,
// and the real clock.
#include "protocol/TConnectController.h"
#include "protocol/TDetectorLine.h"
#include "protocol/TSeriesSetup.h"
#include "serial/COMUtils.h"
#include "serial/TCOMPort.h"
#include "sim/TSimulatedDetector.h"
#include "tests/support/TFakeClock.h"
#include "tests/support/TRecordingFrontEnd.h"
#include "tests/support/TTestRules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Strings = std::vector<std::string>;

TSimOptions Detector(int Loop, TSimFault Fault = TSimFault::None) {
    TSimOptions O;
    O.Firmware = "TQH3.001.007";
    O.LoopMode = Loop;
    O.Fault = Fault;
    return O;
}

// A connect on a real line: the port is opened at 19200 baud, 8 data bits,
// no parity, one stop bit, raw, and the exchange goes over the wire.
TEST(SerialSession, connectOpensTheLineAt19200EightNoneOneRaw) {
    TSimulatedDetector Sim(Detector(0));
    ASSERT_TRUE(Sim.Start());
    TRecordingFrontEnd FrontEnd;
    FrontEnd.Port = Sim.PortPath();
    TFakeClock Clock;
    TCOMPort Port;
    TDetectorLine Session(FrontEnd, Clock, Port, BuiltInTestRules(), false);
    TConnectController Controller(FrontEnd, Session);

    Controller.ConnectButtonClick();
    ASSERT_TRUE(Session.Connected());
    EXPECT_EQ(Sim.Commands(), (Strings{"+v", "+ms"}));
    EXPECT_EQ(FrontEnd.LoopShown, TContactMode::NormallyOpen);

    // The settings the kernel holds for the line, read through a descriptor
    // of our own.
    const int Fd = open(Sim.PortPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(Fd, 0);
    termios Line{};
    ASSERT_EQ(tcgetattr(Fd, &Line), 0);
    close(Fd);
    EXPECT_EQ(cfgetispeed(&Line), static_cast<speed_t>(B19200));
    EXPECT_EQ(cfgetospeed(&Line), static_cast<speed_t>(B19200));
    EXPECT_EQ(Line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(Line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(Line.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(Line.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(Line.c_oflag & OPOST, 0u);

    Controller.ConnectButtonClick();
    EXPECT_FALSE(Session.PortOpen());
}

TEST(SerialSession, portHeldByAnotherProgramIsBusy) {
    TSimulatedDetector Sim(Detector(1));
    ASSERT_TRUE(Sim.Start());
    TCOMHandle Other = NoCOMPort;
    ASSERT_TRUE(OpenCOMPort(Sim.PortPath(), 19200, Other));
    TRecordingFrontEnd FrontEnd;
    FrontEnd.Port = Sim.PortPath();
    TFakeClock Clock;
    TCOMPort Port;
    TDetectorLine Session(FrontEnd, Clock, Port, BuiltInTestRules(), false);
    TConnectController Controller(FrontEnd, Session);
    Controller.ConnectButtonClick();
    ASSERT_EQ(FrontEnd.Errors.size(), 1u);
    EXPECT_NE(FrontEnd.Errors[0].Detail.find("занят"), std::string::npos);
    CloseCOMPort(Other);
}

TEST(SerialSession, openFailureNamesTheReason) {
    TRecordingFrontEnd FrontEnd;
    FrontEnd.Port = "/dev/no-such-serial-port";
    TFakeClock Clock;
    TCOMPort Port;
    TDetectorLine Session(FrontEnd, Clock, Port, BuiltInTestRules(), false);
    TConnectController Controller(FrontEnd, Session);
    Controller.ConnectButtonClick();
    ASSERT_EQ(FrontEnd.Errors.size(), 1u);
    EXPECT_EQ(FrontEnd.Errors[0].Text, "Не могу открыть порт /dev/no-such-serial-port.");
    EXPECT_NE(FrontEnd.Errors[0].Detail.find("не найден"), std::string::npos)
        << FrontEnd.Errors[0].Detail;
}

// The cable pulled during a wait: the pseudo-terminal's far side closes, the
// port's reads say it is gone, and the session ends in the version message.
TEST(SerialSession, unplugDuringWaitIsSeenAsAPortGone) {
    TSimulatedDetector Sim(Detector(1, TSimFault::Silent));
    ASSERT_TRUE(Sim.Start());
    TRecordingFrontEnd FrontEnd;
    FrontEnd.Port = Sim.PortPath();
    TFakeClock Clock;
    TCOMPort Port;
    TDetectorLine Session(FrontEnd, Clock, Port, BuiltInTestRules(), false);
    TConnectController Controller(FrontEnd, Session);
    bool Gone = false;
    FrontEnd.OnPump = [&] {
        if (!Gone) {
            Gone = true;
            Sim.Unplug();
        }
    };
    ASSERT_TRUE(Session.OpenPort(FrontEnd.Port));
    EXPECT_EQ(Session.ReadVersion(1, ReplyTimeout), TIdentifyResult::NoAnswer);
    EXPECT_TRUE(Session.PortGone());
    std::string Text;
    EXPECT_EQ(Port.Read(Text), TCOMReadStatus::Gone);
}

// On the real clock: replies cut in two, "O" and "K" in different reads.
TEST(SerialSessionRealClock, splitRepliesAreKeptWhole) {
    TSimOptions O = Detector(0, TSimFault::Split);
    O.SplitGapMs = 150;
    TSimulatedDetector Sim(O);
    ASSERT_TRUE(Sim.Start());
    TRecordingFrontEnd FrontEnd;
    FrontEnd.Port = Sim.PortPath();
    TSystemClock Clock;
    TCOMPort Port;
    TDetectorLine Session(FrontEnd, Clock, Port, BuiltInTestRules(), false);
    TConnectController Controller(FrontEnd, Session);

    Controller.ConnectButtonClick();
    EXPECT_TRUE(Session.Connected());
    EXPECT_EQ(Session.Firmware(), "TQH3.001.007");
    EXPECT_EQ(Session.Mode(TSetting::Loop), TContactMode::NormallyOpen);
    EXPECT_EQ(Sim.Commands(), (Strings{"+v", "+ms"}));
}

// One byte every 30 ms on a clock that runs in real time: each reply takes
// several polls and is still taken whole, at the first attempt.
TEST(SerialSessionRealClock, replyOneBytePerThirtyMillisecondsIsTakenWhole) {
    TSimOptions O = Detector(0, TSimFault::ByteByByte);
    O.ByteGapMs = 30;
    TSimulatedDetector Sim(O);
    ASSERT_TRUE(Sim.Start());
    TRecordingFrontEnd FrontEnd;
    FrontEnd.Port = Sim.PortPath();
    TFakeClock Clock(0, 1000);
    TCOMPort Port;
    TDetectorLine Session(FrontEnd, Clock, Port, BuiltInTestRules(), false);
    TConnectController Controller(FrontEnd, Session);

    Controller.ConnectButtonClick();
    EXPECT_TRUE(Session.Connected());
    EXPECT_TRUE(FrontEnd.Errors.empty());
    EXPECT_EQ(Session.Firmware(), "TQH3.001.007");
    EXPECT_EQ(Session.Mode(TSetting::Loop), TContactMode::NormallyOpen);
    EXPECT_EQ(Sim.Commands(), (Strings{"+v", "+ms"}));
    EXPECT_EQ(FrontEnd.Log, (Strings{"<< +v", "TQH3.001.007", "OK", "<< +ms", "00", "OK"}));
    EXPECT_LT(Clock.Slept(), ReplyTimeout);
}

} // namespace

namespace {

// A box of one firmware on a real line and the real clock: three detectors,
// each off the cable 0.7 s before the next, have a line each.
TEST(SerialSeries, aBoxOfOneFirmwareOnARealLineGivesEachDetectorItsLine) {
    TSimOptions Options = Detector(1);
    Options.SwapFirmwares = {"TQH3.001.007", "TQH3.001.007:no"};
    Options.SwapAfterVersions = 3;
    Options.SwapOffMs = 700;
    TSimulatedDetector Sim(Options);
    ASSERT_TRUE(Sim.Start());
    TRecordingFrontEnd FrontEnd;
    FrontEnd.Port = Sim.PortPath();
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<TSetupRecord> Records;
    FrontEnd.OnPump = [&] {
        FrontEnd.Closed = Records.size() >= 3 || std::chrono::steady_clock::now() > Deadline;
    };
    TSystemClock Clock;
    TCOMPort Port;
    TDetectorLine Session(FrontEnd, Clock, Port, BuiltInTestRules(), false);
    TSeriesSetup Series(Session, FrontEnd, FrontEnd.Port,
                        {TContactMode::NormallyOpen, std::nullopt});
    Series.Run(
        [&](const TSetupRecord& Record) {
            Records.push_back(Record);
            FrontEnd.Texts.clear();
            FrontEnd.Log.clear();
        },
        [](const std::string&) {});
    ASSERT_EQ(Records.size(), 3u);
    for (const TSetupRecord& R : Records) {
        EXPECT_EQ(R.Firmware, "TQH3.001.007");
        EXPECT_EQ(R.Result, TSetupResult::Ok) << R.Reason;
        EXPECT_EQ(R.Loop, TRecordedMode::NormallyOpen);
    }
    EXPECT_EQ(Sim.Overlaps(), 0);
}

} // namespace
