// The detector's model: each fault's pieces and their times, the modes a
// write leaves, and a command that waits for the reply before it.
#include "sim/DetectorReply.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using TPieces = std::vector<TReplyPiece>;

const std::string Version = "TQH3.001.007\r\nOK\r\n";

TSimOptions WithFault(TSimFault Fault, unsigned DelayMs = 0) {
    TSimOptions Options;
    Options.Fault = Fault;
    Options.DelayMs = DelayMs;
    Options.SplitGapMs = 150;
    Options.ByteGapMs = 30;
    Options.FloodBytes = 64;
    return Options;
}

// One piece a byte, `GapMs` apart from `StartMs`.
TPieces Bytewise(const std::string& Reply, std::uint32_t StartMs, std::uint32_t GapMs) {
    TPieces Pieces;
    for (std::size_t Index = 0; Index < Reply.size(); ++Index) {
        Pieces.push_back(
            {StartMs + static_cast<std::uint32_t>(Index) * GapMs, Reply.substr(Index, 1)});
    }
    return Pieces;
}

struct TCase {
    const char* Name;
    TSimFault Fault;
    unsigned DelayMs;
    std::string Command;
    TPieces Pieces;
    TDetectorModes After; // the modes it holds afterwards (from nc, nc)
};

std::ostream& operator<<(std::ostream& Out, const TCase& Case) {
    return Out << Case.Name;
}

class DetectorReplyFaultTest : public ::testing::TestWithParam<TCase> {};

TEST_P(DetectorReplyFaultTest, shapesTheReplyAndTimesItsPieces) {
    const TCase& Case = GetParam();
    TDetectorState State;
    const std::uint32_t Now = 1000;

    const TPieces Pieces =
        DetectorReply(Case.Command, State, WithFault(Case.Fault, Case.DelayMs), Now);

    ASSERT_EQ(Pieces.size(), Case.Pieces.size());
    for (std::size_t Index = 0; Index < Pieces.size(); ++Index) {
        SCOPED_TRACE(Index);
        EXPECT_EQ(Pieces[Index].AtMs, Case.Pieces[Index].AtMs);
        EXPECT_EQ(Pieces[Index].Bytes, Case.Pieces[Index].Bytes);
        EXPECT_EQ(Pieces[Index].Unsolicited, Case.Pieces[Index].Unsolicited);
    }
    EXPECT_EQ(State.Modes.Loop, Case.After.Loop);
    EXPECT_EQ(State.Modes.Tamper, Case.After.Tamper);
    // Busy until its last piece is due; a reply it never gave owes nothing.
    if (Pieces.empty()) {
        EXPECT_FALSE(State.BusyUntil.has_value());
    } else {
        ASSERT_TRUE(State.BusyUntil.has_value());
        EXPECT_EQ(*State.BusyUntil, Now + Pieces.back().AtMs);
    }
}

const TDetectorModes Closed{1, 1};

INSTANTIATE_TEST_SUITE_P(
    Faults, DetectorReplyFaultTest,
    ::testing::Values(
        TCase{"plain", TSimFault::None, 0, "+v", {{0, Version}}, Closed},
        TCase{"late", TSimFault::None, 400, "+v", {{400, Version}}, Closed},
        TCase{"modeRead", TSimFault::None, 0, "+mt", {{0, "01\r\nOK\r\n"}}, Closed},
        TCase{"write", TSimFault::None, 0, "+ms=00", {{0, "OK\r\n"}}, {0, 1}},
        TCase{"badWrite", TSimFault::None, 0, "+mt=02", {{0, "ERROR\r\n"}}, Closed},
        TCase{"unknown", TSimFault::None, 0, "+x", {{0, "ERROR\r\n"}}, Closed},
        TCase{"silent", TSimFault::Silent, 0, "+v", {}, Closed},
        TCase{"silentOnAWrite", TSimFault::Silent, 0, "+ms=00", {}, Closed},
        TCase{"noWritesOnAWrite", TSimFault::NoWrites, 0, "+mt=00", {}, Closed},
        TCase{"noWritesOnARead", TSimFault::NoWrites, 0, "+ms", {{0, "01\r\nOK\r\n"}}, Closed},
        TCase{"keepsModes", TSimFault::KeepsModes, 0, "+ms=00", {{0, "OK\r\n"}}, Closed},
        TCase{"writeError", TSimFault::WriteError, 0, "+ms=00", {{0, "ERROR\r\n"}}, Closed},
        TCase{"writeErrorOnARead", TSimFault::WriteError, 0, "+ms", {{0, "01\r\nOK\r\n"}}, Closed},
        TCase{"writeSilent", TSimFault::WriteSilent, 0, "+mt=00", {}, Closed},
        TCase{"writeSilentOnABadWrite",
              TSimFault::WriteSilent,
              0,
              "+mt=02",
              {{0, "ERROR\r\n"}},
              Closed},
        TCase{"lateFault", TSimFault::Late, 10, "+v", {{310, Version}}, Closed},
        TCase{"split",
              TSimFault::Split,
              20,
              "+v",
              {{20, "TQH3.001.007\r\nO"}, {170, "K\r\n"}},
              Closed},
        TCase{"splitError", TSimFault::Split, 0, "+x", {{0, "ERR"}, {150, "OR\r\n"}}, Closed},
        TCase{"byteByByte", TSimFault::ByteByByte, 10, "+ms", Bytewise("01\r\nOK\r\n", 10, 30),
              Closed},
        TCase{"flood", TSimFault::Flood, 0, "+v", {{0, FloodText(64)}}, Closed},
        TCase{"floodAnswersTheRest", TSimFault::Flood, 0, "+ms", {{0, "01\r\nOK\r\n"}}, Closed},
        TCase{"okFlood", TSimFault::OkFlood, 0, "+mt", {{0, OkLines(64)}}, Closed},
        TCase{"okFloodAnswersTheRest", TSimFault::OkFlood, 0, "+v", {{0, Version}}, Closed},
        TCase{"zeroBytes",
              TSimFault::ZeroBytes,
              0,
              "+v",
              {{0, std::string("\0\0TQH3.001.007\r\nOK\0\r\n", 21)}},
              Closed},
        TCase{"garbage",
              TSimFault::Garbage,
              0,
              "+v",
              {{0, "\x01\xFFzz" + Version + "\x01\xFFzz"}},
              Closed},
        TCase{"unsolicited",
              TSimFault::Unsolicited,
              30,
              "+ms=00",
              {{30, "OK\r\n"}, {80, "OK\r\n", true}},
              {0, 1}}),
    [](const ::testing::TestParamInfo<TCase>& Info) { return std::string(Info.param.Name); });

// The flood is what its name says: FloodBytes of text with no "OK" in it,
// and "OK" lines with no mode.
TEST(DetectorReplyTest, floodsHoldNoReplyAndNoMode) {
    TDetectorState State;
    const std::string Flood = DetectorReply("+v", State, WithFault(TSimFault::Flood), 0)[0].Bytes;
    EXPECT_EQ(Flood.size(), 64u);
    EXPECT_EQ(Flood.find("OK"), std::string::npos);
    EXPECT_EQ(Flood.find('\r'), std::string::npos);
    const std::string Oks = DetectorReply("+ms", State, WithFault(TSimFault::OkFlood), 0)[0].Bytes;
    EXPECT_GE(Oks.size(), 64u);
    EXPECT_EQ(Oks.find("01"), std::string::npos);
}

// A detector answers one command after another: a command that comes while
// a reply is still due is answered after it, also across the clock's wrap;
// one that comes later starts from its own time.
TEST(DetectorReplyTest, aCommandWaitsForTheReplyBeforeIt) {
    const TSimOptions Split = WithFault(TSimFault::Split, 40);
    for (const std::uint32_t Start : {0u, 0xFFFFFF00u}) {
        SCOPED_TRACE(Start);
        TDetectorState State;
        const TPieces First = DetectorReply("+v", State, Split, Start);
        ASSERT_EQ(First.size(), 2u);
        EXPECT_EQ(First[1].AtMs, 190u);
        EXPECT_TRUE(ReplyPending(State, Start + 189));
        EXPECT_FALSE(ReplyPending(State, Start + 190));

        // 100 ms after the first: its reply starts 40 ms after the first one's end.
        const TPieces Second = DetectorReply("+ms", State, Split, Start + 100);
        ASSERT_EQ(Second.size(), 2u);
        EXPECT_EQ(Second[0].AtMs, 130u);
        EXPECT_EQ(Second[1].AtMs, 280u);
        EXPECT_EQ(*State.BusyUntil, Start + 380);

        // One that finds it free waits only its delay.
        const TPieces Third = DetectorReply("+mt", State, Split, Start + 500);
        EXPECT_EQ(Third[0].AtMs, 40u);
    }
    // A command left unanswered does not keep it busy.
    TDetectorState State;
    DetectorReply("+ms=00", State, WithFault(TSimFault::NoWrites), 0);
    EXPECT_FALSE(ReplyPending(State, 0));
    EXPECT_EQ(State.Modes.Loop, 1);
}

// With a reply fixed for mode reads, the modes written are still held.
TEST(DetectorReplyTest, aFixedModeReplyLeavesTheModesToTheWrites) {
    TSimOptions Options;
    Options.ModeReply = "0\r\nOK\r\n";
    TDetectorState State;
    EXPECT_EQ(DetectorReply("+ms", State, Options, 0)[0].Bytes, "0\r\nOK\r\n");
    EXPECT_EQ(DetectorReply("+mt=00", State, Options, 0)[0].Bytes, "OK\r\n");
    EXPECT_EQ(State.Modes.Tamper, 0);
    EXPECT_EQ(DetectorReply("+mt", State, Options, 0)[0].Bytes, "0\r\nOK\r\n");
}

} // namespace
