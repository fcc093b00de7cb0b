/*
 * Write assembles bytes into commands and hands each to Take, which asks the swap list whether a
 * detector is there and queues the pieces of its reply under the times they fall due. Read then
 * drains from the front whatever the clock has reached. The queue must stay sorted by time, since
 * Read stops at the first piece not yet due. The modes and the busy time carry the detector's
 * state from one command to the next.
 */
#include "sim/TMemoryLine.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <utility>

namespace {

// True when `Time` has come at `Now` (tick counts that may wrap).
bool Reached(std::uint32_t Time, std::uint32_t Now) {
    // The unsigned difference wraps and its sign gives the order: Time 0xFFFFFFF0 and Now 0x10
    // differ by 32, so the time has come. This holds while the two lie less than 2^31 ms apart.
    return static_cast<std::int32_t>(Now - Time) >= 0;
}

TCOMOpenError OpenError(TCOMOpenFailure Kind, int Code, const char* Text) {
    TCOMOpenError Error;
    Error.Kind = Kind;
    Error.Code = Code;
    Error.SystemText = Text;
    return Error;
}

} // namespace

TMemoryLine::TMemoryLine(TClock& Clock, TSimOptions Options)
    : FClock(Clock), FOptions(std::move(Options)), FModes{FOptions.LoopMode, FOptions.TamperMode} {}

bool TMemoryLine::Open(const std::string& Name, std::uint32_t Baud, TCOMOpenError& Error) {
    Error = {};
    // A refused open returns before anything is purged or counted, so the last successful name and
    // speed stay.
    if (Name.empty() || FLineFault == TLineFault::OpenMissing) {
        Error = OpenError(TCOMOpenFailure::NotFound, ENOENT, "No such file or directory");
        return false;
    }
    if (FLineFault == TLineFault::OpenBusy) {
        Error = OpenError(TCOMOpenFailure::Busy, EBUSY, "Device or resource busy");
        return false;
    }
    if (FLineFault == TLineFault::OpenNoLine) {
        Error = OpenError(TCOMOpenFailure::Setup, ENOTTY, "Inappropriate ioctl for device");
        return false;
    }
    // Opening purges both directions, as a real port's open does.
    FOpen = true;
    FOpenedName = Name;
    FOpenedBaud = Baud;
    ++FOpens;
    FInput.clear();
    FDue.clear();
    Event("open");
    return true;
}

TCOMReadStatus TMemoryLine::Read(std::string& Text) {
    Text.clear();
    if (!FOpen) {
        return TCOMReadStatus::Nothing;
    }
    if (FLineFault == TLineFault::ReadGone || !FPlugged) {
        return TCOMReadStatus::Gone;
    }
    const std::uint32_t Now = FClock.GetTickCount();
    while (!FDue.empty() && Reached(FDue.front().Time, Now) && Text.size() < COMReadBufferSize) {
        std::string& Bytes = FDue.front().Bytes;
        // A piece larger than the room left is cut; its tail stays at the front under the same
        // time, for the next read.
        const std::size_t Take = std::min(Bytes.size(), COMReadBufferSize - Text.size());
        Text.append(Bytes, 0, Take);
        Bytes.erase(0, Take);
        if (Bytes.empty()) {
            FDue.pop_front();
        }
    }
    std::replace(Text.begin(), Text.end(), '\0', ' ');
    return Text.empty() ? TCOMReadStatus::Nothing : TCOMReadStatus::Bytes;
}

std::size_t TMemoryLine::Write(const std::string& Bytes) {
    if (!FOpen) {
        return 0;
    }
    const std::string Shown = Bytes.substr(0, Bytes.find('\r'));
    // Counted failures come first, so each one is used up even when a line fault would have failed
    // the write anyway.
    if (FFailWrites > 0) {
        --FFailWrites;
        Event("write failed " + Shown);
        return 0;
    }
    if (FLineFault == TLineFault::WriteFails || FLineFault == TLineFault::ReadGone || !FPlugged) {
        Event("write failed " + Shown);
        return 0;
    }
    Event("write " + Shown);
    const std::uint32_t Now = FClock.GetTickCount();
    // Queued before the command is taken, so that a reply due at the same moment lands behind the
    // echo.
    if (FLineFault == TLineFault::Echoes) {
        Queue(Now, Bytes);
    }
    // A command may span several writes, as FInput keeps its start until the CR comes. LF is
    // skipped, so CR LF ends one command, and a CR with nothing before it is ignored.
    for (const char C : Bytes) {
        if (C == '\n') {
            continue;
        }
        if (C != '\r') {
            FInput += C;
            continue;
        }
        if (!FInput.empty()) {
            std::string Command = std::move(FInput);
            FInput.clear();
            Take(Command, Now);
        }
    }
    return Bytes.size();
}

bool TMemoryLine::Close() {
    if (!FOpen) {
        return true;
    }
    // FOpen stays true here, so the port goes on reading and writing after the refusal.
    if (FLineFault == TLineFault::CloseFails) {
        Event("close refused");
        return false;
    }
    FOpen = false;
    Event("close");
    return true;
}

// The port itself stays open: IsOpen still says true while reads report the device gone.
void TMemoryLine::Unplug() {
    FPlugged = false;
    FInput.clear();
    FDue.clear();
    FBusyUntil.reset();
}

void TMemoryLine::Plug(TSimOptions Options) {
    FOptions = std::move(Options);
    FModes = {FOptions.LoopMode, FOptions.TamperMode};
    FPlugged = true;
    FInput.clear();
    FDue.clear();
    FBusyUntil.reset();
    FCommands.clear();
    FOverlaps = 0;
    // Starts the swap list again from its first item. A line fault and the failing writes still to
    // come are left in force.
    FSwaps.Reset();
}

void TMemoryLine::Send(const std::string& Bytes) {
    Queue(FClock.GetTickCount(), Bytes);
}

std::size_t TMemoryLine::Waiting() const {
    std::size_t Total = 0;
    for (const TDue& D : FDue) {
        Total += D.Bytes.size();
    }
    return Total;
}

void TMemoryLine::Queue(std::uint32_t Time, std::string Bytes) {
    if (Bytes.empty()) {
        return;
    }
    // After everything due at or before `Time`.
    auto At = FDue.end();
    // Walks back past later pieces only, so equal times keep their order of arrival: with 10, 20,
    // 20 and 30 queued, a new 20 goes just before the 30.
    while (At != FDue.begin() && !Reached(std::prev(At)->Time, Time)) {
        --At;
    }
    FDue.insert(At, TDue{Time, std::move(Bytes)});
}

// Answers as the simulator does (DetectorReply): one command after another,
// each reply DelayMs after its command or after the reply before it.
void TMemoryLine::Take(const std::string& Command, std::uint32_t Now) {
    if (ReplyPending({FModes, FBusyUntil}, Now)) {
        ++FOverlaps;
    }
    // Recorded before any of the returns below, so commands answered by the test or left without
    // an answer are listed too.
    FCommands.push_back(Command);
    if (OnCommand) {
        OnCommand(Command, Now);
        return;
    }
    const TSimFault Fault = FOptions.Fault;
    bool Swapped = false;
    // Asked for a silent detector as well, so its "+v" commands still count towards the next swap.
    const bool There = FSwaps.Answers(Command, Now, FOptions, Swapped);
    // Must come before the return below: when SwapOffMs is 0, the next detector is put on by the
    // very command that finds nobody.
    if (Swapped) {
        FModes = {FOptions.LoopMode, FOptions.TamperMode};
    }
    if (Fault == TSimFault::Silent || !There) {
        return;
    }
    TDetectorState State{FModes, FBusyUntil};
    for (TReplyPiece& Piece : DetectorReply(Command, State, FOptions, Now)) {
        Queue(Now + Piece.AtMs, std::move(Piece.Bytes));
    }
    // DetectorReply works on the copy in State, so what it changed is kept for the next command
    // only by storing it back.
    FModes = State.Modes;
    FBusyUntil = State.BusyUntil;
}

void TMemoryLine::Event(const std::string& Text) const {
    if (OnEvent) {
        OnEvent(Text);
    }
}
