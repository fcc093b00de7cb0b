// Series setup on the simulated detector of an in-memory line standing for
// a box of detectors plugged in one after another, on the fake clock.
#include "protocol/TDetectorLine.h"
#include "protocol/TSeriesSetup.h"
#include "sim/TMemoryLine.h"
#include "tests/protocol/SeriesRecords.h"
#include "tests/support/TFakeClock.h"
#include "tests/support/TRecordingFrontEnd.h"
#include "tests/support/TTestRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

class SeriesSetupTest : public ::testing::Test {
protected:
    // Runs the series on `Port` until `Count` detectors were reported.
    void Run(const std::string& Port, TSetupRequest Request, bool Admin, std::size_t Count) {
        FrontEnd.Port = Port;
        // A series that does not come to its end fails instead of hanging.
        const std::uint32_t Start = Clock.GetTickCount();
        Clock.OnSleep = [this, Start](std::uint32_t Now) {
            if (!FrontEnd.Closed && Now - Start > TimeLimit) {
                ADD_FAILURE() << "the series was not done after " << TimeLimit << " ms";
                FrontEnd.Closed = true;
            }
        };
        // Nor does a series that goes round without ever waiting.
        const auto Told = Line.OnEvent;
        int Events = 0;
        Line.OnEvent = [&](const std::string& Event) {
            if (Told) {
                Told(Event);
            }
            if (!FrontEnd.Closed && ++Events > EventLimit) {
                ADD_FAILURE() << "the series went on for " << EventLimit << " port events";
                FrontEnd.Closed = true;
            }
        };
        TDetectorLine Session(FrontEnd, Clock, Line, BuiltInTestRules(), Admin);
        TSeriesSetup Series(Session, FrontEnd, FrontEnd.Port, Request);
        Series.Run(
            [&](const TSetupRecord& Record) {
                Records.push_back(Record);
                FrontEnd.Closed = Records.size() >= Count;
            },
            [&](const std::string& Notice) {
                Notices.push_back(Notice);
                if (OnNotice) {
                    OnNotice();
                }
            });
        Clock.OnSleep = nullptr;
        Line.OnEvent = Told;
        const TReportTotals Totals = TotalsOf(Records);
        Set = Totals.Set;
        Failed = Totals.Failed;
        Refused = Totals.Refused;
        NoSerialPort = Series.NoSerialPort();
    }

    static constexpr std::uint32_t TimeLimit = 600000; // ms of the clock
    static constexpr int EventLimit = 100000;

    static std::size_t CountOf(const std::vector<std::string>& Commands, const std::string& C) {
        return static_cast<std::size_t>(std::count(Commands.begin(), Commands.end(), C));
    }

    TFakeClock Clock{0, 0};
    TMemoryLine Line{Clock};
    TRecordingFrontEnd FrontEnd;
    std::vector<TSetupRecord> Records;
    std::vector<std::string> Notices;
    std::function<void()> OnNotice;
    int Set = -1, Failed = -1, Refused = -1;
    bool NoSerialPort = false;
};

// A box of four, in administrator mode: each detector is set or refused in
// turn, a refused one gets nothing written, and the series waits for each
// to go before it takes the next.
TEST_F(SeriesSetupTest, setsEachDetectorInTurnAndWritesNothingToARefusedOne) {
    TSimOptions Options;
    Options.Firmware = "TQH3.001.007";                                        // loop and tamper
    Options.SwapFirmwares = {"TQH3.001.006", "TNX3.001.011", "TQH3.001.010"}; // loop, tamper, both
    Line.Plug(Options);

    Run("COM5", {Open, Open}, true, 4);

    ExpectRecords(Records,
                  {{"TQH3.001.007", "ok", "no", "no"},
                   {"TQH3.001.006", "refused", "nc", "-"},
                   {"TNX3.001.011", "refused", "-", "nc"},
                   {"TQH3.001.010", "ok", "no", "no"}},
                  "COM5");
    EXPECT_EQ(Set, 2);
    EXPECT_EQ(Failed, 0);
    EXPECT_EQ(Refused, 2);
    const std::vector<std::string> Commands = Line.Commands();
    EXPECT_EQ(CountOf(Commands, "+ms=00"), 2u);
    EXPECT_EQ(CountOf(Commands, "+mt=00"), 2u);
    // Waiting is one "+v" at a time, never two commands on the wire at once.
    EXPECT_EQ(Line.Overlaps(), 0);
    EXPECT_TRUE(Notices.empty());
}

// A write that is not answered, or answered by a detector that keeps its old
// mode (the read-back shows it), fails; an unknown model is refused. One
// that answers no write is not read back (what answers may be the next
// detector); still there at once, it is set up once more, and then left.
TEST_F(SeriesSetupTest, aWriteTheDetectorDoesNotHoldFailsAndAnUnknownModelIsRefused) {
    for (const TSimFault Fault : {TSimFault::NoWrites, TSimFault::KeepsModes}) {
        SCOPED_TRACE(static_cast<int>(Fault));
        TSimOptions Options;
        Options.Fault = Fault;
        Options.SwapFirmwares = {"TPB3.005.011"}; // served in administrator mode only
        Options.SwapAfterVersions = 3;
        Line.Plug(Options);
        Records.clear();
        FrontEnd.Closed = false;
        const bool Deaf = Fault == TSimFault::NoWrites;

        Run("COM5", {Open, std::nullopt}, false, Deaf ? 3 : 2);

        std::vector<TExpected> Lines{{"TQH3.001.007", "failed", Deaf ? "?" : "nc", "-"}};
        if (Deaf) {
            Lines.push_back(Lines[0]);
        }
        Lines.push_back({"TPB3.005.011", "refused", "-", "-"});
        ExpectRecords(Records, Lines, "COM5");
        EXPECT_EQ(Records[0].Reason,
                  Deaf ? "ошибка записи в прибор" : "прибор не подтвердил настройку");
        EXPECT_EQ(Records.back().Reason, "версия прибора не поддерживается");
        EXPECT_EQ(Failed, Deaf ? 2 : 1);
        EXPECT_EQ(Refused, 1);
        const std::vector<std::string> Commands = Line.Commands();
        EXPECT_EQ(CountOf(Commands, "+ms=00"), Deaf ? 2u : 1u);
        // A read-back only after a write it answered: after one it did not
        // answer, the next command asks who is there.
        for (auto Write = std::find(Commands.begin(), Commands.end(), "+ms=00");
             Write != Commands.end(); Write = std::find(Write + 1, Commands.end(), "+ms=00")) {
            ASSERT_NE(Write + 1, Commands.end());
            EXPECT_EQ(Write[1], Deaf ? "+v" : "+ms");
        }
    }
}

TEST_F(SeriesSetupTest, ctrlCWhileWaitingEndsWithNothingCounted) {
    TSimOptions Options;
    Options.Fault = TSimFault::Silent;
    Line.Plug(Options);
    FrontEnd.OnPump = [this] { FrontEnd.Closed = FrontEnd.Pumps > 300; };

    Run("COM5", {Closed, std::nullopt}, false, 1);

    EXPECT_TRUE(Records.empty());
    EXPECT_EQ(Set + Failed + Refused, 0);
    const std::vector<std::string> Commands = Line.Commands();
    ASSERT_GE(Commands.size(), 2u);
    EXPECT_EQ(CountOf(Commands, "+v"), Commands.size());
}

// The adapter is pulled and plugged in again: the series says so once,
// waits, opens the port again and goes on with the next detector.
TEST_F(SeriesSetupTest, aPortThatGoesAwayIsOpenedAgainWhenItComesBack) {
    TSimOptions SecondOptions;
    SecondOptions.Firmware = "TQH3.001.010";
    // The first detector is set; while the series waits for it to go, the
    // adapter goes, and its device with it.
    bool Pulled = false;
    FrontEnd.OnPump = [&] {
        if (!Records.empty() && !Pulled) {
            Pulled = true;
            Line.Unplug();
            Line.SetLineFault(TLineFault::OpenMissing);
        }
    };
    OnNotice = [&] {
        if (Notices.size() == 1) {
            Line.SetLineFault(TLineFault::None);
            Line.Plug(SecondOptions);
        }
    };

    Run("ttyUSB0", {Open, std::nullopt}, false, 2);

    ExpectRecords(Records, {{"TQH3.001.007", "ok", "no", "-"}, {"TQH3.001.010", "ok", "no", "-"}},
                  "ttyUSB0");
    ASSERT_EQ(Notices.size(), 2u);
    EXPECT_EQ(Notices[0].rfind("Не могу открыть порт ttyUSB0.", 0), 0u) << Notices[0];
    EXPECT_EQ(Notices[1], "Порт ttyUSB0 снова доступен.");
}

// A read that says the device is gone is a lost port at once: the series
// closes it and opens it again, and sends no further command on the line
// that is gone, though that command's write would have failed as well.
TEST_F(SeriesSetupTest, aReadThatSaysGoneIsALostPort) {
    std::vector<std::string> Events;
    Line.OnEvent = [&](const std::string& Event) { Events.push_back(Event); };
    bool Pulled = false;
    FrontEnd.OnPump = [&] {
        // Inside the first presence check after the setup, whose "+v" went
        // out and is not answered yet: the cable goes.
        if (!Records.empty()) {
            Line.SetFault(TSimFault::Silent);
        }
        if (!Records.empty() && !Pulled && Events.back() == "write +v") {
            Pulled = true;
            Line.Unplug();
        }
        // Once the port has been opened again, that is all.
        FrontEnd.Closed = Pulled && std::count(Events.begin(), Events.end(), "open") >= 2;
    };

    Run("COM5", {Open, std::nullopt}, false, 2);

    ASSERT_EQ(Records.size(), 1u);
    ASSERT_TRUE(Pulled);
    const auto Gone = std::find(Events.rbegin(), Events.rend(), "write +v").base();
    ASSERT_NE(Gone, Events.end());
    EXPECT_EQ(*Gone, "close") << "the line was written again after it had gone";
}

// A port that opens but takes no line settings before the series ever had
// it is no serial port: the series says so and ends, waiting for nothing.
// Once it has had the port, the same failure is an adapter going away.
TEST_F(SeriesSetupTest, aPortThatIsNoSerialPortEndsTheSeries) {
    Line.SetLineFault(TLineFault::OpenNoLine);
    Run("COM5", {Open, std::nullopt}, false, 1);
    EXPECT_TRUE(NoSerialPort);
    EXPECT_TRUE(Records.empty());
    ASSERT_EQ(Notices.size(), 1u);
    EXPECT_EQ(Notices[0].rfind("Не могу открыть порт COM5. ", 0), 0u) << Notices[0];
    EXPECT_EQ(Notices[0].find("Жду"), std::string::npos) << Notices[0];
    EXPECT_TRUE(Line.Commands().empty());
}

} // namespace

namespace {

// A detector whose replies carry an echo, line ends left on the line before
// it, or an "OK" inside its firmware, is read by the series as a plain set
// reads it: set, and named the same.
TEST_F(SeriesSetupTest, repliesAreReadAsAPlainSetReadsThem) {
    const struct {
        const char* Name;
        TLineFault LineFault;
        TSimFault Fault;
        const char* Firmware;
    } Cases[] = {
        {"an echo, sent byte by byte", TLineFault::Echoes, TSimFault::ByteByByte, "TQH3.001.007"},
        {"an echo, zero bytes in the replies", TLineFault::Echoes, TSimFault::ZeroBytes,
         "TQH3.001.007"},
        {"\"OK\" inside the firmware", TLineFault::None, TSimFault::None, "TQH3.0OK01.007"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TSimOptions Options;
        Options.Fault = C.Fault;
        Options.Firmware = C.Firmware;
        Line.SetLineFault(C.LineFault);
        Line.Plug(Options);
        Records.clear();
        FrontEnd.Closed = false;
        Run("COM5", {Open, std::nullopt}, false, 1);
        ExpectRecords(Records, {{"TQH3.001.007", "ok", "no", "-"}}, "COM5");

        // The same detector, fresh, set once.
        Line.Plug(Options);
        FrontEnd.Closed = false;
        TDetectorLine Session(FrontEnd, Clock, Line, BuiltInTestRules(), false);
        ASSERT_TRUE(Session.OpenPort("COM5"));
        ASSERT_EQ(Session.ReadVersion(1, ReplyTimeout), TIdentifyResult::Identified);
        const TSetupRecord Plain = SetupDetector(Session, "COM5", {Open, std::nullopt});
        ExpectRecords({Plain}, {{"TQH3.001.007", "ok", "no", "-"}}, "COM5");
        Session.ClosePort();
    }
}

} // namespace

namespace {

// The simulator's box of one firmware, swapped with a time off the cable:
// every detector gets its line, however long it was off (0.6 s and more),
// and one put on quicker with other modes than the one before was given.
TEST_F(SeriesSetupTest, aSwapListOfOneFirmwareGivesEachDetectorItsLine) {
    const struct {
        const char* Name;
        unsigned OffMs;
        std::vector<std::string> Swaps;
        bool Admin;
    } Cases[] = {
        {"off 0.6 s", 600, {"TQH3.001.007", "TQH3.001.007", "TQH3.001.007"}, false},
        {"off 1 s, mixed modes",
         1000,
         {"TQH3.001.007:no", "TQH3.001.007:nc", "TQH3.001.007"},
         false},
        {"off 2.5 s", 2500, {"TQH3.001.007", "TQH3.001.007"}, false},
        {"off 0.2 s, another loop mode", 200, {"TQH3.001.007:nc", "TQH3.001.007:nc"}, false},
        {"off 0.2 s, another tamper mode", 200, {"TQH3.001.007:no:nc", "TQH3.001.007:no:nc"}, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TSimOptions Options;
        Options.SwapFirmwares = C.Swaps;
        Options.SwapOffMs = C.OffMs;
        Options.SwapAfterVersions = 4;
        Line.Plug(Options);
        Records.clear();
        FrontEnd.Closed = false;
        const std::size_t Count = C.Swaps.size() + 1;
        Run("COM5", {Open, C.Admin ? std::optional(Open) : std::nullopt}, C.Admin, Count);
        std::vector<TExpected> Lines(Count, {"TQH3.001.007", "ok", "no", C.Admin ? "no" : "-"});
        ExpectRecords(Records, Lines, "COM5");
        EXPECT_EQ(CountOf(Line.Commands(), "+ms=00"), Count);
    }
}

} // namespace
