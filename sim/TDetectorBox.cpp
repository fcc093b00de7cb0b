/*
 * Plays a series of detectors on one line, driven by the times the caller passes in. Step splits
 * the arrived bytes into commands; Take records each one, gets its answer from Reply, applies the
 * faults that lose or alter it and queues it in FDue with a due time. Step then delivers what is
 * due and counts it in the last record, which belongs to the detector now plugged. Noise skips the
 * queue and goes out at once.
 */
#include "sim/TDetectorBox.h"

#include "sim/CommandLines.h"
#include "sim/DetectorAnswer.h"

#include <algorithm>

void TDetectorBox::Plug(const TBoxDetector& Detector, std::uint32_t Now) {
    TBoxRecord Record;
    Record.Detector = Detector;
    Record.PluggedAt = Now;
    Record.LoopMode = Detector.LoopMode;
    Record.TamperMode = Detector.TamperMode;
    FRecords.push_back(std::move(Record));
    FPlugged = true;
    // Input, queue and fault counters belong to one detector, so half a command sent before does
    // not run into the new one's first; FNoises and FUnheard last as long as the box.
    FInput.clear();
    FDue.clear();
    FVersions = 0;
    FReplies = 0;
    FVersionReplies = 0;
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
    // The command is already in Received: a deaf detector's record still shows what was sent to
    // it.
    if (FDeafUntil && Now < *FDeafUntil) {
        return;
    }
    // FVersions advances only under LostReply, and counts the lost one too, so just one "+v" goes
    // unanswered.
    if (Command == "+v" && D.Fault == TBoxFault::LostReply && FVersions++ == D.FaultReply) {
        return;
    }
    // Reply has stored a write's new modes by the time it returns, so a reply lost further down
    // still leaves them changed.
    std::string Bytes = Reply(Command);
    if (Bytes.empty()) {
        return;
    }
    if (Command.rfind("+ms=", 0) == 0 || Command.rfind("+mt=", 0) == 0) {
        FWritten = true;
    } else if (Command == "+ms" && D.Fault == TBoxFault::LostReadBack && FWritten && !FReadLost) {
        FReadLost = true;
        return;
    }
    if (D.Fault == TBoxFault::LostAny && FReplies == D.FaultReply) {
        // The lost reply is counted as well; otherwise the number would match again and every
        // later reply would be lost.
        ++FReplies;
        return;
    }
    if (D.Echo) {
        Bytes.insert(0, Command + "\r\n");
    }
    // Put in after the echo, the stray bytes come ahead of the echoed command too.
    const bool Garbled = D.Fault == TBoxFault::StrayByte && FReplies == D.FaultReply;
    if (Garbled) {
        Bytes.insert(0, D.Stray);
    }
    ++FReplies;
    // A detector answers one command after another.
    const std::uint32_t Latency = D.ReplyMs != 0               ? D.ReplyMs
                                  : D.Fault == TBoxFault::Late ? LateMs
                                                               : AnswerMs;
    // A reply starts its wait when the one before it is due: two commands taken in at 100 with 10
    // ms each are answered at 110 and 120.
    const std::uint32_t From = FDue.empty() ? Now : std::max(Now, FDue.back().Time);
    const bool Write = Command.rfind("+ms=", 0) == 0 || Command.rfind("+mt=", 0) == 0;
    if (Write && D.DeafMs != 0 && !FDeafUntil) {
        // Counted from the time the write's reply is due: with a write at 100, 10 ms latency and
        // DeafMs 50, a command at 159 is dropped and one at 160 is heard.
        FDeafUntil = From + Latency + D.DeafMs;
    }
    FDue.push_back({From + Latency, std::move(Bytes), Command == "+v", Garbled});
}

// The protocol's answer to `Command`, shaped by the fault; empty for none.
std::string TDetectorBox::Reply(const std::string& Command) {
    TBoxRecord& Record = FRecords.back();
    const TBoxDetector& D = Record.Detector;
    const TBoxFault Fault = D.Fault;
    // Its answers to "+v" of some numbers name another firmware.
    std::string Firmware = D.Firmware;
    if (Command == "+v" &&
        std::find(D.MisreadAt.begin(), D.MisreadAt.end(), FVersionReplies++) != D.MisreadAt.end()) {
        Firmware = D.Misread;
    }
    // A working copy: the early returns below skip storing it, so a refused or silent write leaves
    // the held modes alone.
    TDetectorModes Modes{Record.LoopMode, Record.TamperMode};
    const std::string Answer =
        DetectorAnswer(Command, Firmware, D.ModeReply, Modes, Fault == TBoxFault::KeepsModes);
    // A write the detector took: a faulty one answers it otherwise and keeps
    // its modes.
    if (IsModeWrite(Command) && Answer == "OK\r\n") {
        if (Fault == TBoxFault::WriteSilent) {
            return {};
        }
        if (Fault == TBoxFault::WriteError) {
            return "ERROR\r\n";
        }
    }
    Record.LoopMode = Modes.Loop;
    Record.TamperMode = Modes.Tamper;
    return Answer;
}
