#include "sim/TDetectorBox.h"

#include "sim/CommandLines.h"
#include "sim/DetectorAnswer.h"
#include "sim/RawPty.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <sys/ioctl.h>
#include <unistd.h>

TDetectorBox::~TDetectorBox() {
    if (FMaster >= 0) {
        close(FMaster);
    }
    if (FSlave >= 0) {
        close(FSlave);
    }
}

bool TDetectorBox::Open() {
    return FMaster >= 0 || OpenRawPty(FMaster, FSlave, FPortPath);
}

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
}

void TDetectorBox::Pull(std::uint32_t Now) {
    if (!FPlugged) {
        return;
    }
    FRecords.back().PulledAt = Now;
    FPlugged = false;
    FInput.clear();
    FDue.clear();
}

void TDetectorBox::Step(std::uint32_t Now) {
    TakeCommandLines(FMaster, FInput, false,
                     [this, Now](const std::string& Command) { Take(Command, Now); });
    while (FPlugged && !FDue.empty() && FDue.front().Time <= Now) {
        Deliver(FDue.front().Bytes);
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
    if (Command == "+v" && D.Fault == TBoxFault::LostReply && FVersions++ == D.FaultReply) {
        return;
    }
    std::string Bytes = Reply(Command);
    if (Bytes.empty()) {
        return;
    }
    const bool Garbled = D.Fault == TBoxFault::StrayByte && FReplies == D.FaultReply;
    if (Garbled) {
        Bytes.insert(0, D.Stray);
    }
    ++FReplies;
    // A detector answers one command after another.
    const std::uint32_t Latency = D.Fault == TBoxFault::Late ? LateMs : AnswerMs;
    const std::uint32_t From = FDue.empty() ? Now : std::max(Now, FDue.back().Time);
    FDue.push_back({From + Latency, std::move(Bytes), Command == "+v", Garbled});
}

// The protocol's answer to `Command`, shaped by the fault; empty for none.
std::string TDetectorBox::Reply(const std::string& Command) {
    TBoxRecord& Record = FRecords.back();
    const TBoxFault Fault = Record.Detector.Fault;
    TDetectorModes Modes{Record.LoopMode, Record.TamperMode};
    const std::string Answer =
        DetectorAnswer(Command, Record.Detector.Firmware, Record.Detector.ModeReply, Modes,
                       Fault == TBoxFault::KeepsModes);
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

// Writes to the line and waits until the port's side holds the bytes: the
// pseudo-terminal hands them over a moment later, and the next read must
// find them.
void TDetectorBox::Deliver(const std::string& Bytes) {
    int Before = 0;
    ioctl(FSlave, TIOCINQ, &Before);
    std::size_t Done = 0;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (Done < Bytes.size() && std::chrono::steady_clock::now() < Deadline) {
        const ssize_t Wrote = write(FMaster, Bytes.data() + Done, Bytes.size() - Done);
        if (Wrote > 0) {
            Done += static_cast<std::size_t>(Wrote);
        } else {
            std::this_thread::yield();
        }
    }
    int Waiting = 0;
    while ((ioctl(FSlave, TIOCINQ, &Waiting) != 0 ||
            Waiting < Before + static_cast<int>(Bytes.size())) &&
           std::chrono::steady_clock::now() < Deadline) {
        std::this_thread::yield();
    }
}
