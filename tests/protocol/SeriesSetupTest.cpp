// Series setup on the simulated detector standing for a box of detectors
// plugged in one after another, with the fake clock.
#include "FilterUnit.h"
#include "TDetectorSession.h"
#include "TFakeClock.h"
#include "TRecordingFrontEnd.h"
#include "TSeriesSetup.h"
#include "TSimulatedDetector.h"
#include "TTempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

class SeriesSetupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UpdateFilter(); }

    // Runs the series on `Port` until `Count` detectors were reported.
    void Run(const std::string& Port, TSetupRequest Request, bool Admin, std::size_t Count) {
        FrontEnd.Port = Port;
        TDetectorSession Session(FrontEnd, Clock, Admin);
        TSeriesSetup Series(Session, FrontEnd, Clock, Request);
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
        Set = Series.Set();
        Failed = Series.Failed();
        Refused = Series.Refused();
    }

    static std::size_t CountOf(const std::vector<std::string>& Commands, const std::string& C) {
        return static_cast<std::size_t>(std::count(Commands.begin(), Commands.end(), C));
    }

    TFakeClock Clock;
    TRecordingFrontEnd FrontEnd;
    std::vector<TSetupRecord> Records;
    std::vector<std::string> Notices;
    std::function<void()> OnNotice;
    int Set = -1, Failed = -1, Refused = -1;
};

struct TExpected {
    const char* Firmware;
    const char* Result;
    const char* Loop;
    const char* Tamper;
};

void ExpectRecords(const std::vector<TSetupRecord>& Records, const std::vector<TExpected>& Expected,
                   const std::string& Port) {
    ASSERT_EQ(Records.size(), Expected.size());
    for (std::size_t I = 0; I < Expected.size(); ++I) {
        SCOPED_TRACE(Expected[I].Firmware);
        EXPECT_EQ(Records[I].Firmware, Expected[I].Firmware);
        EXPECT_EQ(Records[I].Result, Expected[I].Result);
        EXPECT_EQ(Records[I].Loop, Expected[I].Loop);
        EXPECT_EQ(Records[I].Tamper, Expected[I].Tamper);
        EXPECT_EQ(Records[I].Port, Port);
        EXPECT_EQ(Records[I].Time.size(), 25u) << Records[I].Time; // 2026-05-04T09:15:02+03:00
        EXPECT_EQ(Records[I].Reason.empty(), std::string(Expected[I].Result) == "ok");
    }
}

// A box of four, in administrator mode: each detector is set or refused in
// turn, a refused one gets nothing written, and the series waits for each
// to go before it takes the next.
TEST_F(SeriesSetupTest, setsEachDetectorInTurnAndWritesNothingToARefusedOne) {
    TSimOptions Options;
    Options.Firmware = "TQH3.001.007";                                        // loop and tamper
    Options.SwapFirmwares = {"TQH3.001.006", "TNX3.001.011", "TQH3.001.010"}; // loop, tamper, both
    TSimulatedDetector Sim(Options);
    ASSERT_TRUE(Sim.Start());

    Run(Sim.PortPath(), {0, 0}, true, 4);

    ExpectRecords(Records,
                  {{"TQH3.001.007", "ok", "no", "no"},
                   {"TQH3.001.006", "refused", "nc", "-"},
                   {"TNX3.001.011", "refused", "-", "nc"},
                   {"TQH3.001.010", "ok", "no", "no"}},
                  Sim.PortPath());
    EXPECT_EQ(Set, 2);
    EXPECT_EQ(Failed, 0);
    EXPECT_EQ(Refused, 2);
    const std::vector<std::string> Commands = Sim.Commands();
    EXPECT_EQ(CountOf(Commands, "+ms=00"), 2u);
    EXPECT_EQ(CountOf(Commands, "+mt=00"), 2u);
    // Waiting is one "+v" at a time, never two commands on the wire at once.
    EXPECT_EQ(Sim.Overlaps(), 0);
    EXPECT_TRUE(Notices.empty());
}

// A write that is not answered, or answered by a detector that keeps its old
// mode (the read-back shows it), fails; an unknown model is refused.
TEST_F(SeriesSetupTest, aWriteTheDetectorDoesNotHoldFailsAndAnUnknownModelIsRefused) {
    for (const TSimFault Fault : {TSimFault::NoWrites, TSimFault::KeepsModes}) {
        SCOPED_TRACE(static_cast<int>(Fault));
        TSimOptions Options;
        Options.Fault = Fault;
        Options.SwapFirmwares = {"TPB3.005.011"}; // served in administrator mode only
        TSimulatedDetector Sim(Options);
        ASSERT_TRUE(Sim.Start());
        Records.clear();
        FrontEnd.Closed = false;

        Run(Sim.PortPath(), {0, std::nullopt}, false, 2);

        ExpectRecords(
            Records, {{"TQH3.001.007", "failed", "nc", "-"}, {"TPB3.005.011", "refused", "-", "-"}},
            Sim.PortPath());
        EXPECT_EQ(Records[0].Reason, Fault == TSimFault::NoWrites
                                         ? "ошибка записи в прибор"
                                         : "прибор не подтвердил настройку");
        EXPECT_EQ(Records[1].Reason, "версия прибора не поддерживается");
        EXPECT_EQ(Failed, 1);
        EXPECT_EQ(Refused, 1);
        EXPECT_EQ(CountOf(Sim.Commands(), "+ms=00"), 1u);
    }
}

TEST_F(SeriesSetupTest, ctrlCWhileWaitingEndsWithNothingCounted) {
    TSimOptions Options;
    Options.Fault = TSimFault::Silent;
    TSimulatedDetector Sim(Options);
    ASSERT_TRUE(Sim.Start());
    FrontEnd.OnPump = [this] { FrontEnd.Closed = FrontEnd.Pumps > 300; };

    Run(Sim.PortPath(), {1, std::nullopt}, false, 1);

    EXPECT_TRUE(Records.empty());
    EXPECT_EQ(Set + Failed + Refused, 0);
    const std::vector<std::string> Commands = Sim.Commands();
    ASSERT_GE(Commands.size(), 2u);
    EXPECT_EQ(CountOf(Commands, "+v"), Commands.size());
}

// The adapter is pulled and plugged in again (here: the link that names the
// port points at a new line): the series says so once, waits, opens the
// port again and goes on with the next detector.
TEST_F(SeriesSetupTest, aPortThatGoesAwayIsOpenedAgainWhenItComesBack) {
    TTempDir Dir("series");
    const std::filesystem::path Link = Dir.Path() / "ttyUSB0";
    auto First = std::make_unique<TSimulatedDetector>(TSimOptions{});
    ASSERT_TRUE(First->Start());
    std::filesystem::create_symlink(First->PortPath(), Link);
    TSimOptions SecondOptions;
    SecondOptions.Firmware = "TQH3.001.010";
    TSimulatedDetector Second(SecondOptions);

    // Points the link at `Target` in one step, as udev replaces a node.
    auto Relink = [&](const std::string& Target) {
        const std::filesystem::path Next = Dir.Path() / "next";
        std::filesystem::create_symlink(Target, Next);
        std::filesystem::rename(Next, Link);
    };
    // The first detector is set; while the series waits for it to go, the
    // adapter goes, and its node with it (the pty's number may soon belong
    // to some other program's line).
    FrontEnd.OnPump = [&] {
        if (!Records.empty() && First) {
            First->Unplug();
            First.reset();
            Relink((Dir.Path() / "gone").string());
        }
    };
    OnNotice = [&] {
        if (Notices.size() == 1) {
            ASSERT_TRUE(Second.Start());
            Relink(Second.PortPath());
        }
    };

    Run(Link.string(), {0, std::nullopt}, false, 2);

    ExpectRecords(Records, {{"TQH3.001.007", "ok", "no", "-"}, {"TQH3.001.010", "ok", "no", "-"}},
                  Link.string());
    ASSERT_EQ(Notices.size(), 2u);
    EXPECT_EQ(Notices[0].rfind("Не могу открыть порт " + Link.string() + ".", 0), 0u) << Notices[0];
    EXPECT_EQ(Notices[1], "Порт " + Link.string() + " снова доступен.");
}

} // namespace
