#include "sim/DetectorReply.h"

namespace {

// True when `Time` has come at `Now` (tick counts that may wrap).
bool Reached(std::uint32_t Time, std::uint32_t Now) {
    return static_cast<std::int32_t>(Now - Time) >= 0;
}

bool IsModeRead(const std::string& Command) {
    return Command == "+ms" || Command == "+mt";
}

// The pieces of `Reply` from `Start` on, as the fault shapes it.
std::vector<TReplyPiece> Shaped(const std::string& Command, const std::string& Reply,
                                const TSimOptions& Options, std::uint32_t Start) {
    switch (Options.Fault) {
    case TSimFault::Split: {
        const std::size_t Cut = SplitPoint(Reply);
        return {{Start, Reply.substr(0, Cut)}, {Start + Options.SplitGapMs, Reply.substr(Cut)}};
    }
    case TSimFault::ByteByByte: {
        std::vector<TReplyPiece> Pieces;
        for (std::size_t Index = 0; Index < Reply.size(); ++Index) {
            Pieces.push_back({Start + static_cast<std::uint32_t>(Index) * Options.ByteGapMs,
                              Reply.substr(Index, 1)});
        }
        return Pieces;
    }
    case TSimFault::Flood:
        return {{Start, Command == "+v" ? FloodText(Options.FloodBytes) : Reply}};
    case TSimFault::OkFlood:
        return {{Start, IsModeRead(Command) ? OkLines(Options.FloodBytes) : Reply}};
    case TSimFault::ZeroBytes:
        return {{Start, WithZeroBytes(Reply)}};
    case TSimFault::Garbage:
        return {{Start, WithGarbage(Reply)}};
    default:
        return {{Start, Reply}};
    }
}

} // namespace

std::vector<TReplyPiece> DetectorReply(const std::string& Command, TDetectorState& State,
                                       const TSimOptions& Options, std::uint32_t Now) {
    const TSimFault Fault = Options.Fault;
    if (Fault == TSimFault::Silent || (Fault == TSimFault::NoWrites && IsModeWrite(Command))) {
        return {};
    }
    // A write it would take: the faults of writes keep the modes, and
    // answer it otherwise.
    const bool WriteFault = Fault == TSimFault::WriteError || Fault == TSimFault::WriteSilent;
    std::string Reply = DetectorAnswer(Command, Options.Firmware, Options.ModeReply, State.Modes,
                                       Fault == TSimFault::KeepsModes || WriteFault);
    if (WriteFault && IsModeWrite(Command) && Reply == "OK\r\n") {
        if (Fault == TSimFault::WriteSilent) {
            return {};
        }
        Reply = "ERROR\r\n";
    }
    // The reply starts once the one before it has gone out.
    const std::uint32_t Wait = ReplyPending(State, Now) ? *State.BusyUntil - Now : 0;
    // Never empty: every answer has a byte at least.
    const std::uint32_t Delay = Options.DelayMs + (Fault == TSimFault::Late ? LateReplyMs : 0);
    std::vector<TReplyPiece> Pieces = Shaped(Command, Reply, Options, Wait + Delay);
    if (Fault == TSimFault::Unsolicited) {
        Pieces.push_back({Pieces.back().AtMs + UnsolicitedGapMs, "OK\r\n", true});
    }
    State.BusyUntil = Now + Pieces.back().AtMs;
    return Pieces;
}

bool ReplyPending(const TDetectorState& State, std::uint32_t Now) {
    return State.BusyUntil && !Reached(*State.BusyUntil, Now);
}
