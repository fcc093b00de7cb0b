// The series against a box of detectors on an in-memory line, on the fake
// clock: a long box of faults and swaps, checked against the box's own
// record.
#include "protocol/TDetectorLine.h"
#include "protocol/TSeriesSetup.h"
#include "sim/TDetectorBox.h"
#include "sim/TMemoryBoxLine.h"
#include "tests/protocol/SeriesRecords.h"
#include "tests/support/TFakeClock.h"
#include "tests/support/TRecordingFrontEnd.h"
#include "tests/support/TTestRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>

namespace {

// The series against a TDetectorBox on the session's own port: the box runs
// on the session's clock, stepped after every sleep, and an installer (the
// test) plugs and pulls its detectors at each step. Nothing waits for real
// time and no other thread runs, so a box of thousands runs in seconds, and
// the same way every time.
class SeriesBoxTest : public ::testing::Test {
protected:
    using TInstaller = std::function<bool(std::uint32_t Now)>;

    // A fresh line and box and nothing recorded, for the next run.
    void Reset() {
        Box.reset();
        Line = std::make_unique<TMemoryBoxLine>();
        Box = std::make_unique<TDetectorBox>(*Line);
        FrontEnd = TRecordingFrontEnd{};
        Records.clear();
        RecordTimes.clear();
        WaitingTimes.clear();
        SeriesStage.reset();
        Notices.clear();
    }

    // Runs the series until `Installer` returns false (the box is done), or
    // at most `Limit` ms.
    void Run(TSetupRequest Request, bool Admin, const TInstaller& Installer,
             std::uint32_t Limit = 600000) {
        FrontEnd.Port = PortName;
        const std::uint32_t Start = Clock.GetTickCount();
        Clock.OnSleep = [&](std::uint32_t Now) {
            Box->Step(Now);
            if (!FrontEnd.Closed && !Installer(Now)) {
                FrontEnd.Closed = true;
            }
            if (!FrontEnd.Closed && Now - Start > Limit) {
                ADD_FAILURE() << "the box was not done after " << Limit << " ms";
                FrontEnd.Closed = true;
            }
        };
        TDetectorLine Session(FrontEnd, Clock, *Line, BuiltInTestRules(), Admin);
        TSeriesSetup Series(Session, FrontEnd, FrontEnd.Port, Request);
        Series.OnStage([&](TSeriesSetup::TStage Stage, const std::string&) {
            if (Stage == TSeriesSetup::TStage::Waiting) {
                WaitingTimes.push_back(Clock.GetTickCount());
            }
            SeriesStage = Stage;
        });
        Series.Run(
            [&](const TSetupRecord& Record) {
                Records.push_back(Record);
                RecordTimes.push_back(Clock.GetTickCount());
                // The log is not looked at here; a long box would pile it up.
                FrontEnd.Texts.clear();
                FrontEnd.Log.clear();
            },
            [&](const std::string& Notice) { Notices.push_back(Notice); });
        Clock.OnSleep = nullptr;
        const TReportTotals Totals = TotalsOf(Records);
        Set = Totals.Set;
        Failed = Totals.Failed;
        Refused = Totals.Refused;
    }

    // One detector as the installer handles it: plugged once the one before
    // has been off the cable for that one's `Gap`; pulled `PullAfter` ms
    // after it received `PullOn` (empty: after it was plugged).
    struct TVisit {
        TBoxDetector Detector;
        std::string PullOn;
        std::uint32_t PullAfter = 0;
        std::uint32_t Gap = 2000;
    };

    // The installer for a fixed list of visits; the run ends `Tail` ms after
    // the last one was pulled.
    TInstaller Script(std::vector<TVisit> Visits, std::uint32_t Tail = 20000) {
        struct TState {
            std::size_t Next = 0;
            std::uint32_t FreeSince = 0; // the cable has been empty since
        };
        auto State = std::make_shared<TState>();
        State->FreeSince = Clock.GetTickCount();
        return [this, Visits = std::move(Visits), State, Tail](std::uint32_t Now) {
            if (!Box->Plugged()) {
                if (State->Next == Visits.size()) {
                    return Now < State->FreeSince + Tail;
                }
                const std::uint32_t Gap = State->Next == 0 ? 0 : Visits[State->Next - 1].Gap;
                if (Now >= State->FreeSince + Gap) {
                    Box->Plug(Visits[State->Next++].Detector, Now);
                }
                return true;
            }
            const TVisit& Visit = Visits[State->Next - 1];
            const TBoxRecord& Record = Box->Records().back();
            std::optional<std::uint32_t> From;
            if (Visit.PullOn.empty()) {
                From = Record.PluggedAt;
            } else {
                for (const TBoxCommand& C : Record.Received) {
                    if (C.Text == Visit.PullOn) {
                        From = C.Time;
                        break;
                    }
                }
            }
            if (From && Now >= *From + Visit.PullAfter) {
                Box->Pull(Now);
                State->FreeSince = Now;
            }
            return true;
        };
    }

    static std::size_t CountOf(const TBoxRecord& Record, const std::string& Command) {
        return static_cast<std::size_t>(
            std::count_if(Record.Received.begin(), Record.Received.end(),
                          [&](const TBoxCommand& C) { return C.Text == Command; }));
    }

    TFakeClock Clock{0, 0};
    const std::string PortName = "COM7";
    std::unique_ptr<TMemoryBoxLine> Line = std::make_unique<TMemoryBoxLine>();
    std::unique_ptr<TDetectorBox> Box = std::make_unique<TDetectorBox>(*Line);
    TRecordingFrontEnd FrontEnd;
    std::vector<TSetupRecord> Records;
    std::vector<std::uint32_t> RecordTimes;
    std::vector<std::uint32_t> WaitingTimes; // each time the series waits for a detector
    std::optional<TSeriesSetup::TStage> SeriesStage;
    std::vector<std::string> Notices;
    int Set = -1, Failed = -1, Refused = -1;
};

TBoxDetector Detector(const char* Firmware, TSimFault Fault = TSimFault::None,
                      unsigned FaultReply = 0) {
    TBoxDetector D;
    D.Firmware = Firmware;
    D.Fault = Fault;
    D.FaultReply = FaultReply;
    return D;
}

// Noise of the kind a flooding line brings: printable, no "OK" in it.
TBoxDetector Flooded(TBoxDetector D) {
    D.Stray.clear();
    for (std::size_t I = 0; I < 3000; ++I) {
        D.Stray += "abcdefghijlmnpqrstuvwxyz0123456789#$%&*+-/=?@_~ "[(I * 7919) % 48];
    }
    return D;
}

// Each detector is reported once, whatever its replies look like and however
// it is swapped for the next one, as long as the cable was empty long
// enough to be noticed (see TSeriesSetup), and each is written once.
TEST_F(SeriesBoxTest, eachDetectorIsReportedOnceThroughFaultsAndSwaps) {
    using V = std::vector<TVisit>;
    const char* const Firmware = "TQH3.001.007";
    const struct {
        const char* Name;
        V Visits;
        std::vector<TExpected> Lines;
    } Cases[] = {
        // An "ERROR" ends the write's wait, and the read-back that follows
        // at once still finds it; the next detector, same firmware, is a
        // new one, and set in its turn.
        {"swapped while its write was answered ERROR",
         V{{Detector(Firmware, TSimFault::WriteError), "+ms=00", 1000, 6000},
           {Detector(Firmware), "+ms=00", 3000}},
         {{Firmware, "failed", "nc", "-"}, {Firmware, "ok", "no", "-"}}},
        {"swapped while its write went unanswered",
         V{{Detector(Firmware, TSimFault::WriteSilent), "+ms=00", 1000, 6000},
           {Detector(Firmware), "+ms=00", 3000}},
         {{Firmware, "failed", "?", "-"}, {Firmware, "ok", "no", "-"}}},
        // Noise before a reply names no firmware the rules know: the
        // detector is the same one, and one whose first answer is garbled is
        // asked again.
        {"stray byte in a presence reply",
         V{{Detector(Firmware, TSimFault::StrayByte, 5), "+ms=00", 8000}},
         {{Firmware, "ok", "no", "-"}}},
        {"3000 bytes of noise before a presence reply",
         V{{Flooded(Detector(Firmware, TSimFault::StrayByte, 6)), "+ms=00", 8000}},
         {{Firmware, "ok", "no", "-"}}},
        {"stray byte in its first reply",
         V{{Detector(Firmware, TSimFault::StrayByte, 0), "+ms=00", 8000}},
         {{Firmware, "ok", "no", "-"}}},
        // One check that goes unanswered is not an unplug.
        {"one lost presence reply",
         V{{Detector(Firmware, TSimFault::LostReply, 2), "+ms=00", 15000}},
         {{Firmware, "ok", "no", "-"}}},
        // A real swap to the same firmware, the cable empty for 1.5 s.
        {"quick swap, same firmware",
         V{{Detector(Firmware), "+ms=00", 4000, 1500}, {Detector(Firmware), "+ms=00", 4000}},
         {{Firmware, "ok", "no", "-"}, {Firmware, "ok", "no", "-"}}},
        // Another firmware is another detector, however quick the swap.
        {"swap without a gap, another firmware",
         V{{Detector(Firmware), "+ms=00", 4000, 0}, {Detector("TQH3.001.010"), "+ms=00", 4000}},
         {{Firmware, "ok", "no", "-"}, {"TQH3.001.010", "ok", "no", "-"}}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Reset();
        Run({Open, std::nullopt}, false, Script(C.Visits), 120000);
        ExpectRecords(Records, C.Lines, PortName);
        EXPECT_EQ(Set + Failed + Refused, static_cast<int>(Records.size()));
        ASSERT_EQ(Box->Records().size(), C.Visits.size());
        for (std::size_t I = 0; I < C.Visits.size(); ++I) {
            SCOPED_TRACE(I);
            EXPECT_EQ(CountOf(Box->Records()[I], "+ms=00"), 1u);
        }
        EXPECT_TRUE(Notices.empty());
    }
}

TBoxDetector Modes(TBoxDetector D, int Loop, int Tamper = 1) {
    D.LoopMode = Loop;
    D.TamperMode = Tamper;
    return D;
}

TBoxDetector Answering(std::uint32_t ReplyMs, TBoxDetector D = Detector("TQH3.001.007")) {
    D.ReplyMs = ReplyMs;
    return D;
}

// A box of one firmware swapped at an installer's pace: each detector lifted
// a moment after it was set (0.3 s after its read-back, or later), the next
// put on after the cable was empty for a
// while. The cable empty for SwapGap or more is always two detectors, for
// one answering at once or in 0.3 s; quicker, one whose loop (or, in
// administrator mode, tamper) mode differs from the one the last was given
// is another detector too. One with the same modes swapped quicker cannot
// be told from the one that stayed, and gets no line.
TEST_F(SeriesBoxTest, aBoxOfOneFirmwareSwappedQuicklyGivesEachDetectorItsLine) {
    const char* const F = "TQH3.001.007";
    const TExpected Set1{F, "ok", "no", "-"};
    const TExpected Set2{F, "ok", "no", "no"};
    const struct {
        std::string Name;
        bool Admin;
        std::vector<TVisit> Visits;
        std::vector<TExpected> Lines;
    } Cases[] = {
        {"at once, empty 0.6 s",
         false,
         {{Answering(10), "+ms=00", 300, 600}, {Answering(10), "+ms=00", 300}},
         {Set1, Set1}},
        {"at once, empty 1 s",
         false,
         {{Answering(10), "+ms=00", 300, 1000}, {Answering(10), "+ms=00", 300}},
         {Set1, Set1}},
        {"in 0.3 s, empty 0.6 s",
         false,
         {{Answering(300), "+ms=00", 1000, 600}, {Answering(300), "+ms=00", 1000}},
         {Set1, Set1}},
        {"in 0.3 s, empty 2 s",
         false,
         {{Answering(300), "+ms=00", 1000, 2000}, {Answering(300), "+ms=00", 1000}},
         {Set1, Set1}},
        {"a box of five, empty 0.6-1.8 s",
         false,
         {{Answering(10), "+ms=00", 300, 600},
          {Answering(300), "+ms=00", 1000, 900},
          {Answering(10), "+ms=00", 300, 1800},
          {Answering(10), "+ms=00", 700, 650},
          {Answering(10), "+ms=00", 300}},
         {Set1, Set1, Set1, Set1, Set1}},
        {"empty 0.2 s, another loop mode",
         false,
         {{Answering(10), "+ms=00", 300, 200}, {Answering(10), "+ms=00", 300}},
         {Set1, Set1}},
        {"no gap, another loop mode",
         false,
         {{Answering(10), "+ms=00", 300, 0}, {Answering(10), "+ms=00", 300}},
         {Set1, Set1}},
        {"empty 0.3 s, another tamper mode",
         true,
         {{Answering(10), "+mt=00", 300, 300},
          {Answering(10, Modes(Detector(F), 0, 1)), "+v", 2000}},
         {Set2, Set2}},
        {"empty 0.2 s, the same modes: not told",
         false,
         {{Answering(10), "+ms=00", 300, 200}, {Answering(10, Modes(Detector(F), 0)), "+v", 2000}},
         {Set1}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Reset();
        Run({Open, C.Admin ? std::optional(Open) : std::nullopt}, C.Admin, Script(C.Visits, 5000),
            60000);
        ExpectRecords(Records, C.Lines, PortName);
        ASSERT_EQ(Box->Records().size(), C.Visits.size());
        // Each one pulled was missed within 0.6 s.
        for (const TBoxRecord& R : Box->Records()) {
            const auto Noticed = std::find_if(WaitingTimes.begin(), WaitingTimes.end(),
                                              [&](std::uint32_t T) { return T >= *R.PulledAt; });
            ASSERT_NE(Noticed, WaitingTimes.end());
            EXPECT_LE(*Noticed - *R.PulledAt, 600u) << "pulled at " << *R.PulledAt;
        }
    }
}

// Pulled at any moment of its checks, a detector that answers at once or in
// 0.3 s is missed within 0.6 s.
TEST_F(SeriesBoxTest, anUnplugIsNoticedWithinAShortTime) {
    for (const std::uint32_t ReplyMs : {10u, 150u, 300u}) {
        for (std::uint32_t After = 300; After < 700; After += 23) {
            SCOPED_TRACE(std::to_string(ReplyMs) + " ms, pulled " + std::to_string(After) +
                         " ms after its read-back");
            Reset();
            TBoxDetector D = Answering(ReplyMs);
            Run({Open, std::nullopt}, false, Script({{D, "+ms=00", ReplyMs + After}}, 3000), 30000);
            ASSERT_EQ(Records.size(), 1u);
            const std::uint32_t Pulled = *Box->Records()[0].PulledAt;
            ASSERT_FALSE(WaitingTimes.empty());
            EXPECT_GE(WaitingTimes.back(), Pulled);
            EXPECT_LE(WaitingTimes.back() - Pulled, 600u);
        }
    }
}

// Noise that answers every command on the empty cable (a bare "OK", an
// "ERROR", stray bytes) keeps no detector there: the pull is noticed as
// quickly, and the next one of the same firmware and modes, put on 0.6 s
// later, has its line.
TEST_F(SeriesBoxTest, noiseOnTheEmptyCableKeepsNoDetectorThere) {
    for (const char* Noise : {"OK\r\n", "ERROR\r\n", "~#", "00\r\nOK\r\n"}) {
        SCOPED_TRACE(Noise);
        Reset();
        const TInstaller Visits =
            Script({{Answering(10), "+ms=00", 400, 600},
                    {Answering(10, Modes(Detector("TQH3.001.007"), 0)), "+ms", 400}},
                   3000);
        std::size_t Answered = 0;
        Run({Open, std::nullopt}, false, [&](std::uint32_t Now) {
            for (; Answered < Box->Unheard().size(); ++Answered) {
                Box->Noise(Noise, Now);
            }
            return Visits(Now);
        });
        ExpectRecords(Records,
                      {{"TQH3.001.007", "ok", "no", "-"}, {"TQH3.001.007", "ok", "no", "-"}},
                      PortName);
        const std::uint32_t Pulled = *Box->Records()[0].PulledAt;
        const auto Noticed = std::find_if(WaitingTimes.begin(), WaitingTimes.end(),
                                          [&](std::uint32_t T) { return T >= Pulled; });
        ASSERT_NE(Noticed, WaitingTimes.end());
        EXPECT_LE(*Noticed - Pulled, 600u);
    }
}

// After its read-back reply was lost, the read-back is asked again only of
// the detector that gave it: one put on in its place at once, with another
// loop mode, answers the "+v" in between; the first is not confirmed and
// the second is set up in its turn.
TEST_F(SeriesBoxTest, aReadBackIsNeverCreditedToTheNextDetector) {
    TBoxDetector First = Detector("TQH3.001.007", TSimFault::LostReadBack);
    Run({Open, std::nullopt}, false,
        Script({{First, "+ms=00", 15, 30}, {Detector("TQH3.001.007"), "+ms=00", 1000}}, 5000));
    ExpectRecords(Records,
                  {{"TQH3.001.007", "failed", "?", "-"}, {"TQH3.001.007", "ok", "no", "-"}},
                  PortName);
    ASSERT_EQ(Box->Records().size(), 2u);
    EXPECT_EQ(CountOf(Box->Records()[1], "+ms=00"), 1u);
}

// Noise on an empty cable, however often it repeats, is no detector and
// costs no probe; a model no rule names, or one not served in this mode, is
// a detector, refused.
TEST_F(SeriesBoxTest, repeatedNoiseIsNoDetectorAndAnUnknownModelIs) {
    for (const char* Noise : {"zzOK\r\n", "xqOKz", "OK\r\n", "ERROR\r\n", "00\r\nOK\r\n"}) {
        SCOPED_TRACE(Noise);
        Reset();
        const std::uint32_t Start = Clock.GetTickCount();
        std::uint32_t Last = Start;
        Run({Open, std::nullopt}, false, [&](std::uint32_t Now) {
            if (Now - Last >= 250) {
                Box->Noise(Noise, Now);
                Last = Now;
            }
            return Now - Start < 8000;
        });
        EXPECT_TRUE(Records.empty());
        ASSERT_FALSE(Box->Unheard().empty());
        for (const TBoxCommand& C : Box->Unheard()) {
            EXPECT_EQ(C.Text, "+v") << "at " << C.Time;
        }
    }
    for (const char* Model : {"ABC1.002.003", "TPB3.005.011"}) {
        SCOPED_TRACE(Model);
        Reset();
        Run({Open, std::nullopt}, false, Script({{Detector(Model), "", 3000}}, 3000));
        ExpectRecords(Records, {{Model, "refused", "-", "-"}}, PortName);
    }
}

// A detector that takes seconds to answer (within the 5 s wait) answers
// every "+v" it heard, one after another. It is one detector: set once, its
// late replies read as nothing else (no firmware "00", no write answered by
// a "+v" reply), and its unplug noticed so that the next one, of the same
// firmware, is set in its turn.
TEST_F(SeriesBoxTest, aSlowDetectorIsOneDetectorAndItsLateRepliesAnswerNothingElse) {
    // The unplug is noticed within two checks' waits of this detector, each
    // its reply time and a quarter (5 s at most), and a check's pause.
    const struct {
        std::uint32_t ReplyMs;
        std::uint32_t NoticedWithin;
    } Cases[] = {{1500, 3950}, {2000, 5200},  {2500, 6450},
                 {3000, 7700}, {4000, 10150}, {4800, 10150}};
    for (const auto& C : Cases) {
        const std::uint32_t ReplyMs = C.ReplyMs;
        SCOPED_TRACE(ReplyMs);
        Reset();
        TBoxDetector Slow = Detector("TQH3.001.007");
        Slow.ReplyMs = ReplyMs;
        Run({Open, std::nullopt}, false,
            Script({{Slow, "", 60000, 11500}, {Detector("TQH3.001.007"), "", 5000}}), 200000);
        ExpectRecords(Records,
                      {{"TQH3.001.007", "ok", "no", "-"}, {"TQH3.001.007", "ok", "no", "-"}},
                      PortName);
        ASSERT_EQ(Box->Records().size(), 2u);
        EXPECT_EQ(CountOf(Box->Records()[0], "+ms=00"), 1u);
        EXPECT_EQ(CountOf(Box->Records()[1], "+ms=00"), 1u);
        const std::uint32_t Pulled = *Box->Records()[0].PulledAt;
        const auto Noticed = std::find_if(WaitingTimes.begin(), WaitingTimes.end(),
                                          [&](std::uint32_t T) { return T > Pulled; });
        ASSERT_NE(Noticed, WaitingTimes.end());
        EXPECT_LE(*Noticed - Pulled, C.NoticedWithin);
    }
}

// A box whose detectors answer more slowly than those before (the series
// asks at the pace it learned): each one line, "ok".
TEST_F(SeriesBoxTest, slowerDetectorsThanTheBoxsPaceAreEachOneLine) {
    std::vector<TVisit> Visits;
    for (const std::uint32_t ReplyMs : {10u, 1500u, 1500u, 3000u, 3000u, 4500u, 4500u, 10u}) {
        // Lifted 1 s after its read-back, which may wait behind a "+v" it
        // still owed.
        Visits.push_back({Answering(ReplyMs), "+ms=00", 3 * ReplyMs + 1000, 1500});
    }
    Run({Open, std::nullopt}, false, Script(Visits, 15000), 400000);
    ExpectRecords(Records, std::vector<TExpected>(Visits.size(), {"TQH3.001.007", "ok", "no", "-"}),
                  PortName);
    for (const TBoxRecord& R : Box->Records()) {
        EXPECT_EQ(CountOf(R, "+ms=00"), 1u);
    }
}

// A setup that lost its detector asks nothing more on its behalf, and shows
// no mode that another detector may have given: pulled after its tamper
// write, no tamper read follows the unanswered loop read-back; pulled
// during a write that goes unanswered, nothing is read back. The next one
// (another firmware, plugged soon after) is set in its turn.
TEST_F(SeriesBoxTest, aSetupThatLostItsDetectorAsksNothingMoreAndShowsNoOtherMode) {
    const struct {
        const char* Name;
        TVisit First;
        std::vector<TExpected> Lines;
    } Cases[] = {
        {"pulled after its tamper write",
         {Modes(Detector("TQH3.001.007"), 1, 1), "+mt=00", 20, 2000},
         {{"TQH3.001.007", "failed", "?", "?"}, {"TQH3.001.010", "ok", "no", "no"}}},
        {"pulled during a write that went unanswered",
         {Modes(Detector("TQH3.001.007", TSimFault::WriteSilent), 1, 1), "+ms=00", 500, 1000},
         {{"TQH3.001.007", "failed", "?", "?"}, {"TQH3.001.010", "ok", "no", "no"}}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Reset();
        Run({Open, Open}, true,
            Script({C.First, {Modes(Detector("TQH3.001.010"), 0, 0), "", 8000}}), 120000);
        ExpectRecords(Records, C.Lines, PortName);
        ASSERT_EQ(Box->Records().size(), 2u);
        EXPECT_EQ(CountOf(Box->Records()[0], "+mt"), 0u);
        EXPECT_EQ(CountOf(Box->Records()[1], "+ms=00"), 1u);
    }
}

// A detector behind a failed write ("ERROR", or no answer at all) is set:
// each on the cable 2 s, the cable empty 2.5 s between them, the same
// firmware.
TEST_F(SeriesBoxTest, aDetectorBehindAFailedWriteIsSet) {
    for (const TSimFault Fault : {TSimFault::WriteError, TSimFault::WriteSilent}) {
        SCOPED_TRACE(static_cast<int>(Fault));
        Reset();
        Run({Open, std::nullopt}, false,
            Script({{Detector("TQH3.001.007", Fault), "", 2000, 2500},
                    {Detector("TQH3.001.007"), "", 2000}}),
            60000);
        ExpectRecords(Records,
                      {{"TQH3.001.007", "failed", Fault == TSimFault::WriteError ? "nc" : "?", "-"},
                       {"TQH3.001.007", "ok", "no", "-"}},
                      PortName);
        EXPECT_EQ(CountOf(Box->Records()[1], "+ms=00"), 1u);
    }
}

// One detector, one line, whatever it does on the cable: an echo of each
// command, one lost read-back reply, one lost presence reply, one presence
// answer misread as another known firmware, or every other one. Deaf after
// its write for longer than a swap takes, it is not told from a swap: its
// first line says it was not confirmed, and it is set up again.
TEST_F(SeriesBoxTest, aDetectorThatStaysIsOneLine) {
    auto With = [](auto Change) {
        TBoxDetector D = Detector("TQH3.001.007");
        Change(D);
        return D;
    };
    std::vector<unsigned> EveryOther;
    for (unsigned I = 1; I < 60; I += 2) {
        EveryOther.push_back(I);
    }
    const struct {
        const char* Name;
        TBoxDetector Detector;
    } Cases[] = {
        {"echoes", With([](TBoxDetector& D) { D.Echo = true; })},
        {"one lost read-back reply", Detector("TQH3.001.007", TSimFault::LostReadBack)},
        {"one lost presence reply", Detector("TQH3.001.007", TSimFault::LostReply, 2)},
        {"deaf 2.5 s after its write", With([](TBoxDetector& D) { D.DeafMs = 2500; })},
        {"one answer misread", With([](TBoxDetector& D) {
             D.Misread = "TQH3.001.010";
             D.MisreadAt = {2};
         })},
        {"every other answer misread", With([&](TBoxDetector& D) {
             D.Misread = "TQH3.001.010";
             D.MisreadAt = EveryOther;
         })},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Reset();
        Run({Open, std::nullopt}, false, Script({{C.Detector, "", 15000}}), 60000);
        const bool Deaf = C.Detector.DeafMs != 0;
        if (Deaf) {
            ExpectRecords(Records,
                          {{"TQH3.001.007", "failed", "?", "-"}, {"TQH3.001.007", "ok", "no", "-"}},
                          PortName);
        } else {
            ExpectRecords(Records, {{"TQH3.001.007", "ok", "no", "-"}}, PortName);
        }
        EXPECT_EQ(CountOf(Box->Records()[0], "+ms=00"), Deaf ? 2u : 1u);
    }
}

// Noise on an empty cable is no detector, wherever it falls in a wait, and
// does not double the reply of the detector plugged in just after it.
TEST_F(SeriesBoxTest, noiseOnAnEmptyCableIsNoDetector) {
    const std::string Noises[] = {"xqOKz", "OK",     std::string("\0\0OK", 4),
                                  "zzOK",  "OK\r\n", "00\r\nOK\r\n"};
    for (const std::string& Noise : Noises) {
        for (std::uint32_t At = 2500; At < 4100; At += 70) {
            SCOPED_TRACE(testing::PrintToString(Noise) + " at " + std::to_string(At));
            Reset();
            bool Sent = false;
            const std::uint32_t PlugAt = At + 1 + At % 3 * 40;
            std::uint32_t Start = Clock.GetTickCount();
            Run({Open, std::nullopt}, false, [&](std::uint32_t Now) {
                const std::uint32_t T = Now - Start;
                if (!Sent && T >= At) {
                    Box->Noise(Noise, Now);
                    Sent = true;
                }
                if (Box->Records().empty() && T >= PlugAt) {
                    Box->Plug(Detector("TQH3.001.007"), Now);
                }
                if (Box->Plugged() && T >= PlugAt + 4000) {
                    Box->Pull(Now);
                }
                return T < PlugAt + 12000;
            });
            ExpectRecords(Records, {{"TQH3.001.007", "ok", "no", "-"}}, PortName);
            // And noise alone, the cable empty 8 s.
            Reset();
            Start = Clock.GetTickCount();
            Run({Open, std::nullopt}, false, [&](std::uint32_t Now) {
                if (Box->Noises().empty() && Now - Start >= At) {
                    Box->Noise(Noise, Now);
                }
                return Now - Start < 8000;
            });
            EXPECT_TRUE(Records.empty()) << (Records.empty() ? "" : Records[0].Firmware);
            if (HasFailure()) {
                return;
            }
        }
    }
}

// "OK" after a write confirms it only when the read-back names the asked
// mode outright; the replies a window reads as normally closed do not.
TEST_F(SeriesBoxTest, aReadBackThatNamesNoModeIsNoConfirmation) {
    std::vector<TVisit> Visits;
    std::vector<TExpected> Lines;
    for (const char* Reply :
         {"ERROR OK\r\n", "OK\r\n", "0\r\nOK\r\n", "02\r\nOK\r\n", "\xFF\xFF\r\nOK\r\n"}) {
        TBoxDetector D = Detector("TQH3.001.007");
        D.ModeReply = Reply;
        Visits.push_back({D, "+ms=01", 8000, 3000});
        Lines.push_back({"TQH3.001.007", "failed", "?", "-"});
    }
    Run({Closed, std::nullopt}, false, Script(Visits), 300000);
    ExpectRecords(Records, Lines, PortName);
    for (const TSetupRecord& R : Records) {
        EXPECT_EQ(R.Reason, "прибор не подтвердил настройку");
    }
    EXPECT_EQ(Failed, 5);
}

// Ctrl+C while the write waits: the detector is reported as not confirmed
// (it may well hold the new mode), and nothing more is sent to it.
TEST_F(SeriesBoxTest, ctrlCDuringAWriteLeavesItUnconfirmedAndSendsNothingMore) {
    for (const TSimFault Fault : {TSimFault::Late, TSimFault::WriteSilent}) {
        SCOPED_TRACE(static_cast<int>(Fault));
        Reset();
        const TInstaller Script = this->Script({{Detector("TQH3.001.007", Fault), "", 60000}});
        Run({Open, std::nullopt}, false, [&](std::uint32_t Now) {
            return Script(Now) && CountOf(Box->Records().back(), "+ms=00") == 0;
        });
        ExpectRecords(Records, {{"TQH3.001.007", "failed", "?", "-"}}, PortName);
        ASSERT_EQ(Records.size(), 1u);
        EXPECT_EQ(Records[0].Reason, "прервано: прибор не подтвердил настройку");
        // Whatever the session sent after the signal would be here by now.
        for (int I = 0; I < 10; ++I) {
            Box->Step(Clock.GetTickCount() + 1000u * static_cast<std::uint32_t>(I));
        }
        const std::vector<TBoxCommand>& Received = Box->Records().back().Received;
        ASSERT_FALSE(Received.empty());
        EXPECT_EQ(Received.back().Text, "+ms=00");
        // Before it: the asks and the one probe of its loop mode.
        EXPECT_EQ(CountOf(Box->Records().back(), "+v") + 1, Received.size() - 1);
        EXPECT_EQ(CountOf(Box->Records().back(), "+ms"), 1u);
    }
}

// What a box record says, for a failure's message.
std::string Describe(const TBoxRecord& R) {
    std::string Text =
        R.Detector.Firmware + " fault " + std::to_string(static_cast<int>(R.Detector.Fault)) + "/" +
        std::to_string(R.Detector.FaultReply) + " plugged " + std::to_string(R.PluggedAt) +
        " pulled " + (R.PulledAt ? std::to_string(*R.PulledAt) : "-") + " replies " +
        std::to_string(R.Replies) + " loop " + std::to_string(R.LoopMode) + ":";
    for (const TBoxCommand& C : R.Received) {
        Text += " " + std::to_string(C.Time) + " " + C.Text;
    }
    return Text;
}

// A long box plugged in at random, each detector with a fault of its own or
// slow (replies in 1.5-4.5 s), each on the cable for a random time and
// pulled whenever that is (often inside a wait), the next one plugged after
// a random gap, in which the empty cable now and then brings noise. Checked
// against the box's own record: every detector that said who it was has
// exactly one line, in turn, with its firmware; "ok" only where it really
// holds the asked modes. The installer plugs the next detector only once
// the series waits for one again (its status line says so): a quicker swap
// to the same firmware cannot be told from a detector that stayed.
// DS_BOX_SEED=N runs another box.
TEST_F(SeriesBoxTest, aLongRandomBoxGivesEachDetectorOneTrueLine) {
    std::uint32_t Seed = 20260504;
    if (const char* Given = std::getenv("DS_BOX_SEED")) {
        Seed = static_cast<std::uint32_t>(std::strtoul(Given, nullptr, 10));
    }
    SCOPED_TRACE("DS_BOX_SEED=" + std::to_string(Seed));
    for (const bool Admin : {false, true}) {
        SCOPED_TRACE(Admin ? "administrator mode" : "normal mode");
        Reset();
        std::mt19937 Random(Seed + (Admin ? 1 : 0));
        auto Uniform = [&](std::uint32_t Low, std::uint32_t High) {
            return std::uniform_int_distribution<std::uint32_t>(Low, High)(Random);
        };
        const std::size_t Count = 1500;
        const std::vector<std::string> Served =
            Admin ? std::vector<std::string>{"TQH3.001.007", "TQH3.001.010"}
                  : std::vector<std::string>{"TQH3.001.007", "TQH3.001.010", "TQH3.001.006"};
        const std::vector<std::string> NotSet = {"TNX3.001.011", "TPB3.005.011", "TQH3.001.099",
                                                 Admin ? "TQH3.001.006" : "TKC3.001.001"};
        const TSetupRequest Request{Open, Admin ? std::optional(Open) : std::nullopt};

        std::vector<TBoxDetector> Plan;
        for (std::size_t I = 0; I < Count; ++I) {
            TBoxDetector D;
            // One of the box's faults, a slow one (replies in 1.5-4.5 s), or
            // none; a refused firmware is one.
            const std::uint32_t Kind = Uniform(0, 9);
            constexpr TSimFault Faults[] = {TSimFault::None,        TSimFault::WriteError,
                                            TSimFault::WriteSilent, TSimFault::KeepsModes,
                                            TSimFault::Late,        TSimFault::StrayByte,
                                            TSimFault::LostReply,   TSimFault::LostAny};
            D.Fault = Kind >= 8 ? TSimFault::None : Faults[Kind];
            D.ReplyMs = Kind == 8 ? Uniform(1500, 4500) : 0;
            const bool RefusedOne = Kind == 0;
            D.Firmware = RefusedOne
                             ? NotSet[Uniform(0, 3)]
                             : Served[Uniform(0, static_cast<std::uint32_t>(Served.size()) - 1)];
            // A model the rules do not know is taken for a detector once it
            // answered the same twice: two of them in a row, the first heard
            // once, would be one. The box does not put them so.
            if (!Plan.empty() && D.Firmware == Plan.back().Firmware &&
                !BuiltInTestRules().CheckLoop(D.Firmware) &&
                !BuiltInTestRules().CheckTamper(D.Firmware)) {
                D.Firmware = Served[0];
            }
            D.LoopMode = static_cast<int>(Uniform(0, 1));
            D.TamperMode = static_cast<int>(Uniform(0, 1));
            D.FaultReply = Uniform(0, 5);
            D.Stray = std::string(1, static_cast<char>(Uniform(33, 126)));
            Plan.push_back(D);
        }

        const std::string LineNoise[] = {
            "xqOKz", "OK", std::string("\0\0OK", 4), "zzOK\r\n", "~", "00\r\nOK\r\n", "ERROR\r\n"};
        std::optional<std::uint32_t> NoiseAt;
        std::size_t LastNoise = 0;
        std::size_t Next = 0;
        std::uint32_t PullAt = 0;
        std::uint32_t PlugAt = 0;
        Run(
            Request, Admin,
            [&](std::uint32_t Now) {
                if (Box->Plugged()) {
                    if (Now >= PullAt) {
                        Box->Pull(Now);
                        PlugAt = Now + Uniform(0, 6000);
                        // Line noise on the empty cable, once in every
                        // other gap.
                        NoiseAt.reset();
                        if (Uniform(0, 1) == 0) {
                            NoiseAt = Now + Uniform(0, 6000);
                        }
                    }
                    return true;
                }
                if (NoiseAt && Now >= *NoiseAt) {
                    // Never the same twice in a row: an unknown answer
                    // repeated is a detector of a model not served.
                    LastNoise =
                        (LastNoise + Uniform(1, std::size(LineNoise) - 1)) % std::size(LineNoise);
                    Box->Noise(LineNoise[LastNoise], Now);
                    NoiseAt.reset();
                }
                if (Now < PlugAt || (Next > 0 && SeriesStage != TSeriesSetup::TStage::Waiting)) {
                    return true;
                }
                if (Next == Plan.size()) {
                    return false;
                }
                Box->Plug(Plan[Next++], Now);
                // Half of them briefly, so that many go during their setup.
                PullAt = Now + (Uniform(0, 1) == 0 ? Uniform(100, 4000) : Uniform(4000, 30000));
                return true;
            },
            static_cast<std::uint32_t>(Count) * 120000u);

        // A detector that was gone again before it answered a "+v" never
        // said who it was (the read it may have answered went with the
        // setup of the one before). Neither did one whose only answer named
        // no firmware the rules know (garbled, or an unknown model): the
        // ask again went unanswered, as after noise.
        // One put on less than SwapGap after the one before was taken off,
        // of its firmware and with the modes that one held, cannot be told
        // from it: it may have no line of its own.
        std::vector<const TBoxRecord*> Answered;
        std::set<const TBoxRecord*> Untold;
        for (std::size_t I = 1; I < Box->Records().size(); ++I) {
            const TBoxRecord& R = Box->Records()[I];
            const TBoxRecord& Before = Box->Records()[I - 1];
            // (When the setup of the one before was cut short by a lost
            // answer, the series may know none of its modes.)
            const TSimFault Fault = Before.Detector.Fault;
            const bool ModesUnknown = Fault == TSimFault::WriteSilent ||
                                      Fault == TSimFault::LostAny ||
                                      Fault == TSimFault::LostReadBack;
            // Its silence may have been taken for its unanswered write's or
            // probe's, which may have lasted up to ReplyTimeout.
            const std::uint32_t Quick =
                TSeriesSetup::SwapGap + 200 + (ModesUnknown ? ReplyTimeout : 0);
            if (Before.PulledAt && R.PluggedAt < *Before.PulledAt + Quick &&
                R.Detector.Firmware == Before.Detector.Firmware &&
                ((R.Detector.LoopMode == Before.LoopMode &&
                  (!Admin || R.Detector.TamperMode == Before.TamperMode)) ||
                 ModesUnknown || R.Replies <= 1)) {
                Untold.insert(&R);
            }
        }
        for (const TBoxRecord& R : Box->Records()) {
            const bool FirstGarbled =
                R.Detector.Fault == TSimFault::StrayByte && R.Detector.FaultReply == 0;
            const bool Known = BuiltInTestRules().CheckLoop(R.Detector.Firmware) ||
                               BuiltInTestRules().CheckTamper(R.Detector.Firmware);
            if (R.Versions >= 2 || (R.Versions == 1 && Known && !FirstGarbled)) {
                Answered.push_back(&R);
            }
        }
        EXPECT_EQ(Box->Records().size(), Count);
        EXPECT_EQ(Set + Failed + Refused, static_cast<int>(Records.size()));
        // Each line belongs to the detector its setup spoke to last: the
        // one that took the last command before the line.
        std::map<const TBoxRecord*, std::vector<std::size_t>> LinesOf;
        for (std::size_t I = 0; I < Records.size(); ++I) {
            const TBoxRecord* Owner = nullptr;
            std::uint32_t Latest = 0;
            for (const TBoxRecord& D : Box->Records()) {
                for (const TBoxCommand& C : D.Received) {
                    if (C.Time <= RecordTimes[I] && (Owner == nullptr || C.Time >= Latest)) {
                        Owner = &D;
                        Latest = C.Time;
                    }
                }
            }
            LinesOf[Owner].push_back(I);
        }
        int Wrong = 0;
        auto Fail = [&](const std::string& What, const TBoxRecord* D) {
            if (++Wrong <= 4) {
                ADD_FAILURE() << What << "\n  detector: " << (D ? Describe(*D) : "-");
            }
        };
        auto LineText = [&](std::size_t I) {
            const TSetupRecord& R = Records[I];
            return "line " + std::to_string(I) + " at " + std::to_string(RecordTimes[I]) + ": " +
                   R.Firmware + " " + std::string(SetupResultText(R.Result)) + " loop " +
                   std::string(RecordedModeText(R.Loop)) + " tamper " +
                   std::string(RecordedModeText(R.Tamper)) + " " + R.Reason;
        };
        // A detector that answers as it should, put on after one that did so
        // too and the cable empty for SwapGap and more, has exactly one line.
        // Around a detector with a fault of its own the series may set one up
        // once more (its first line then says it was not set), or take one
        // put on soon after it for the same. Every line is true: the
        // firmware of the detector it spoke to, "ok" only where that one
        // holds the asked modes.
        for (const TBoxRecord* D : Answered) {
            const auto Found = LinesOf.find(D);
            const std::size_t Index = static_cast<std::size_t>(D - Box->Records().data());
            const TBoxRecord* Before = Index > 0 ? &Box->Records()[Index - 1] : nullptr;
            const bool Clean =
                D->Detector.Fault == TSimFault::None && D->Detector.ReplyMs == 0 &&
                (!Before || (Before->Detector.Fault == TSimFault::None && Before->PulledAt &&
                             D->PluggedAt >= *Before->PulledAt + TSeriesSetup::SwapGap + 200));
            const std::size_t Lines = Found == LinesOf.end() ? 0 : Found->second.size();
            if (Lines == 0 && Untold.count(D) == 0) {
                if (Clean || !Before) {
                    Fail("a detector without a line", D);
                }
                continue;
            }
            if (Lines == 0) {
                continue;
            }
            const std::vector<std::size_t>& Its = Found->second;
            if (Its.size() > (Clean ? 1u : 2u) ||
                (Its.size() == 2 && Records[Its[0]].Result == TSetupResult::Ok &&
                 Records[Its[1]].Result == TSetupResult::Ok)) {
                Fail(std::to_string(Its.size()) + " lines, the first " + LineText(Its[0]) +
                         "\n  the last " + LineText(Its.back()),
                     D);
            }
            const bool Holds = D->LoopMode == 0 && (!Admin || D->TamperMode == 0);
            for (const std::size_t I : Its) {
                const TSetupRecord& R = Records[I];
                if (R.Firmware != D->Detector.Firmware ||
                    (R.Result == TSetupResult::Ok && !Holds)) {
                    Fail("a wrong " + LineText(I), D);
                }
            }
        }
        for (const auto& [D, Lines] : LinesOf) {
            if (std::find(Answered.begin(), Answered.end(), D) == Answered.end()) {
                Fail("a line of a detector that never said who it was: " + LineText(Lines[0]), D);
            }
        }
    }
}

} // namespace
