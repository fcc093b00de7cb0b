#include "sim/TDetectorBox.h"

#include "sim/CommandLines.h"
#include "sim/DetectorReply.h"

#include <algorithm>

void TDetectorBox::Plug(const TBoxDetector& Detector, std::uint32_t Now) {
    TBoxRecord Record;
    Record.Detector = Detector;
    Record.PluggedAt = Now;
    Record.LoopMode = Detector.LoopMode;
    Record.TamperMode = Detector.TamperMode;
    FRecords.push_back(std::move(Record));
    FPlugged = true;
    FInput.clear();
    FDue.clear();
    FVersions = 0;
    FReplies = 0;
    FVersionReplies = 0;
    FBusyUntil.reset();
    FDeafUntil.reset();
    FWritten = false;
    FReadLost = false;
}

void TDetectorBox::Noise(const std::string& Bytes, std::uint32_t Now) {
    FNoises.push_back({Now, Bytes});
    FLine.Deliver(Bytes);
}

void TDetectorBox::Pull(std::uint32_t Now) {
    // A second Pull must not overwrite the time of the first, and before any Plug there is no last
    // record.
    if (!FPlugged) {
        return;
    }
    FRecords.back().PulledAt = Now;
    FPlugged = false;
    FInput.clear();
    FDue.clear();
}

void TDetectorBox::Step(std::uint32_t Now) {
    SplitCommandLines(FLine.Take(), FInput, false,
                      [this, Now](const std::string& Command) { Take(Command, Now); });
    // Due times in the queue never decrease, so the first reply not yet due ends the loop.
    while (FPlugged && !FDue.empty() && FDue.front().Time <= Now) {
        FLine.Deliver(FDue.front().Bytes);
        ++FRecords.back().Replies;
        FRecords.back().Versions += FDue.front().Version ? 1 : 0;
        FRecords.back().Garbled += FDue.front().Version && FDue.front().Garbled ? 1 : 0;
        FDue.pop_front();
    }
}

void TDetectorBox::Take(const std::string& Command, std::uint32_t Now) {
    if (!FPlugged) {
        FUnheard.push_back({Now, Command});
        return;
    }
    TBoxRecord& Record = FRecords.back();
    Record.Received.push_back({Now, Command});
    const TBoxDetector& D = Record.Detector;
    if (FDeafUntil && Now < *FDeafUntil) {
        return;
    }
    if (Command == "+v" && D.Fault == TSimFault::LostReply && FVersions++ == D.FaultReply) {
        return;
    }
    TDetectorState State{{Record.LoopMode, Record.TamperMode}, FBusyUntil};
    std::string Bytes = Reply(Command, State, Now);
    if (Bytes.empty()) {
        return;
    }
    const bool Write = IsModeWrite(Command);
    if (Write) {
        FWritten = true;
    } else if (Command == "+ms" && D.Fault == TSimFault::LostReadBack && FWritten && !FReadLost) {
        FReadLost = true;
        return;
    }
    if (D.Fault == TSimFault::LostAny && FReplies == D.FaultReply) {
        ++FReplies;
        return;
    }
    if (D.Echo) {
        Bytes.insert(0, Command + "\r\n");
    }
    const bool Garbled = D.Fault == TSimFault::StrayByte && FReplies == D.FaultReply;
    if (Garbled) {
        Bytes.insert(0, D.Stray);
    }
    ++FReplies;
    // A reply that goes out keeps the detector busy until it has; a lost one
    // does not.
    FBusyUntil = State.BusyUntil;
    const std::uint32_t Due = *State.BusyUntil;
    if (Write && D.DeafMs != 0 && !FDeafUntil) {
        FDeafUntil = Due + D.DeafMs;
    }
    FDue.push_back({Due, std::move(Bytes), Command == "+v", Garbled});
}

// The detector's answer to `Command` at `Now` (DetectorReply, one piece: it
// answers one command after another, each its latency after the command or
// the reply before it), shaped by the box's faults of writes; empty for
// none. The modes it takes go into its record; `State` says when the reply
// is due.
std::string TDetectorBox::Reply(const std::string& Command, TDetectorState& State,
                                std::uint32_t Now) {
    TBoxRecord& Record = FRecords.back();
    const TBoxDetector& D = Record.Detector;
    const TSimFault Fault = D.Fault;
    TSimOptions Options;
    Options.Firmware = D.Firmware;
    // Its answers to "+v" of some numbers name another firmware.
    if (Command == "+v" &&
        std::find(D.MisreadAt.begin(), D.MisreadAt.end(), FVersionReplies++) != D.MisreadAt.end()) {
        Options.Firmware = D.Misread;
    }
    Options.ModeReply = D.ModeReply;
    // The faults of a reply's shape are the model's; those of its history
    // are played here (Take).
    const bool Shaped = Fault == TSimFault::KeepsModes || Fault == TSimFault::WriteError ||
                        Fault == TSimFault::WriteSilent || Fault == TSimFault::Late;
    Options.Fault =
        Shaped && !(Fault == TSimFault::Late && D.ReplyMs != 0) ? Fault : TSimFault::None;
    Options.DelayMs = D.ReplyMs != 0 ? D.ReplyMs : Options.Fault == TSimFault::Late ? 0 : AnswerMs;
    const std::vector<TReplyPiece> Pieces = DetectorReply(Command, State, Options, Now);
    if (Pieces.empty()) {
        return {};
    }
    const std::string& Answer = Pieces.front().Bytes;
    Record.LoopMode = State.Modes.Loop;
    Record.TamperMode = State.Modes.Tamper;
    return Answer;
}
