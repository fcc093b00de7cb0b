// The simulated detector: one thread on the master side of a pseudo-terminal
// takes commands in as they come, records them, and answers each in turn,
// shaped by the fault mode. Every wait is a short poll() that checks FStop,
// so Stop() and Unplug() return within a few milliseconds.
#include "sim/TSimulatedDetector.h"

#include "sim/DetectorReply.h"
#include "sim/RawPty.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

using TSteady = std::chrono::steady_clock;

// Longest single wait inside the thread.
constexpr int PollSliceMs = 10;
// A flood gives up when nobody has taken a byte for this long.
constexpr auto FloodStallLimit = std::chrono::milliseconds(1000);
constexpr std::size_t FloodChunk = 1024;

// Milliseconds of the steady clock, for the swap list's times off the cable.
std::uint32_t NowMs() {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(TSteady::now().time_since_epoch())
            .count());
}

void CloseFd(int& Fd) {
    if (Fd >= 0) {
        close(Fd);
        Fd = -1;
    }
}

// Makes a folder of its own holding a link to `Target`; the link's path, or
// empty when it could not be made.
std::string MakePortLink(const std::string& Target, std::string& Folder) {
    std::error_code Error;
    const std::filesystem::path Temp = std::filesystem::temp_directory_path(Error);
    std::string Template = (Error ? std::filesystem::path("/tmp") : Temp) / "ds-sim-XXXXXX";
    if (mkdtemp(Template.data()) == nullptr) {
        return {};
    }
    Folder = Template;
    const std::string Link = Folder + "/ttySIM" + Folder.substr(Folder.size() - 6);
    if (symlink(Target.c_str(), Link.c_str()) != 0) {
        rmdir(Folder.c_str());
        Folder.clear();
        return {};
    }
    return Link;
}

void RemovePortLink(const std::string& Link, std::string& Folder) {
    if (Folder.empty()) {
        return;
    }
    unlink(Link.c_str());
    rmdir(Folder.c_str());
    Folder.clear();
}

} // namespace

TSimulatedDetector::TSimulatedDetector(TSimOptions Options)
    : FOptions(std::move(Options)), FLoopMode(FOptions.LoopMode), FTamperMode(FOptions.TamperMode) {
}

TSimulatedDetector::~TSimulatedDetector() {
    Stop();
}

bool TSimulatedDetector::Start() {
    if (FThread.joinable()) {
        return true;
    }
    if (!OpenRawPty(FMaster, FSlaveKeep, FPtyPath)) {
        return false;
    }
    FPortPath = MakePortLink(FPtyPath, FLinkFolder);
    if (FPortPath.empty()) {
        CloseFd(FMaster);
        CloseFd(FSlaveKeep);
        return false;
    }
    FInput.clear();
    FQueue.clear();
    FReplying = false;
    FSwaps.Reset();
    FStop = false;
    FThread = std::thread([this] { Run(); });
    return true;
}

void TSimulatedDetector::Stop() {
    FStop = true;
    if (FThread.joinable()) {
        FThread.join();
    }
    // The link goes before the pty, so that its path never leads to a pty
    // number the system gives out again.
    RemovePortLink(FPortPath, FLinkFolder);
    CloseFd(FMaster);
    CloseFd(FSlaveKeep);
    FChanged.notify_all();
}

bool TSimulatedDetector::Restart(TSimOptions Options) {
    if (!FThread.joinable()) {
        return false;
    }
    FStop = true;
    FThread.join();
    tcflush(FSlaveKeep, TCIOFLUSH);
    char Buffer[4096];
    while (read(FMaster, Buffer, sizeof(Buffer)) > 0) {
    }
    {
        std::lock_guard<std::mutex> Lock(FMutex);
        FOptions = std::move(Options);
        FCommands.clear();
    }
    FLoopMode = FOptions.LoopMode;
    FTamperMode = FOptions.TamperMode;
    FOverlaps = 0;
    FInput.clear();
    FQueue.clear();
    FReplying = false;
    FStop = false;
    FThread = std::thread([this] { Run(); });
    return true;
}

void TSimulatedDetector::Unplug() {
    // The thread goes first, so that no call of its touches a closed (or
    // reused) descriptor; then the master closes and the line hangs up.
    Stop();
}

std::vector<std::string> TSimulatedDetector::Commands() const {
    std::lock_guard<std::mutex> Lock(FMutex);
    return FCommands;
}

bool TSimulatedDetector::WaitForCommands(std::size_t Count, unsigned TimeoutMs) const {
    std::unique_lock<std::mutex> Lock(FMutex);
    return FChanged.wait_for(Lock, std::chrono::milliseconds(TimeoutMs),
                             [&] { return FCommands.size() >= Count; });
}

void TSimulatedDetector::SetFault(TSimFault Fault) {
    std::lock_guard<std::mutex> Lock(FMutex);
    FOptions.Fault = Fault;
}

void TSimulatedDetector::SetDelay(unsigned DelayMs) {
    std::lock_guard<std::mutex> Lock(FMutex);
    FOptions.DelayMs = DelayMs;
}

void TSimulatedDetector::Run() {
    while (!FStop) {
        if (!FQueue.empty()) {
            const std::string Command = FQueue.front();
            FQueue.pop_front();
            Answer(Command);
            continue;
        }
        pollfd Wait{FMaster, POLLIN, 0};
        if (poll(&Wait, 1, PollSliceMs) > 0) {
            TakeInput();
        }
    }
}

void TSimulatedDetector::TakeInput() {
    TakeCommandLines(FMaster, FInput, false, [this](std::string Command) {
        // A command that comes while an earlier one is still unanswered or
        // its reply is still going out.
        if (FReplying || !FQueue.empty()) {
            ++FOverlaps;
        }
        {
            std::lock_guard<std::mutex> Lock(FMutex);
            FCommands.push_back(Command);
        }
        FChanged.notify_all();
        FQueue.push_back(std::move(Command));
    });
}

bool TSimulatedDetector::Pause(unsigned Ms) {
    const auto Deadline = TSteady::now() + std::chrono::milliseconds(Ms);
    while (!FStop) {
        const auto Left =
            std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TSteady::now())
                .count();
        if (Left <= 0) {
            return true;
        }
        pollfd Wait{FMaster, POLLIN, 0};
        if (poll(&Wait, 1, static_cast<int>(std::min<long long>(Left, PollSliceMs))) > 0) {
            TakeInput();
        }
    }
    return false;
}

void TSimulatedDetector::Answer(const std::string& Command) {
    TSimFault Fault;
    {
        std::lock_guard<std::mutex> Lock(FMutex);
        Fault = FOptions.Fault;
    }
    bool Swapped = false;
    const bool There = FSwaps.Answers(Command, NowMs(), FOptions, Swapped);
    if (Swapped) {
        FLoopMode = FOptions.LoopMode;
        FTamperMode = FOptions.TamperMode;
    }
    if (Fault == TSimFault::Silent || !There) {
        return;
    }

    // Taken up once the reply before it has gone out, so it owes nothing.
    TSimOptions Options;
    {
        std::lock_guard<std::mutex> Lock(FMutex);
        Options = FOptions;
    }
    TDetectorState State{{FLoopMode.load(), FTamperMode.load()}, std::nullopt};
    const std::vector<TReplyPiece> Pieces = DetectorReply(Command, State, Options, 0);
    FLoopMode = State.Modes.Loop;
    FTamperMode = State.Modes.Tamper;
    Play(Pieces);
}

void TSimulatedDetector::Play(const std::vector<TReplyPiece>& Pieces) {
    FReplying = true;
    std::uint32_t At = 0;
    for (const TReplyPiece& Piece : Pieces) {
        if (Piece.Unsolicited) {
            FReplying = false;
        }
        if (!Pause(Piece.AtMs - At)) {
            break;
        }
        At = Piece.AtMs;
        Send(Piece.Bytes);
    }
    FReplying = false;
}

void TSimulatedDetector::Send(const std::string& Bytes) {
    std::size_t Done = 0;
    auto LastProgress = TSteady::now();
    while (Done < Bytes.size() && !FStop) {
        const std::size_t Size = std::min(FloodChunk, Bytes.size() - Done);
        const ssize_t Wrote = write(FMaster, Bytes.data() + Done, Size);
        if (Wrote > 0) {
            Done += static_cast<std::size_t>(Wrote);
            LastProgress = TSteady::now();
            continue;
        }
        if (Wrote < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        }
        // The pty's buffer is full: nobody reads the port. Keep taking
        // commands in while waiting, and give up when it stays full.
        if (TSteady::now() - LastProgress > FloodStallLimit) {
            return;
        }
        pollfd Wait{FMaster, POLLIN, 0};
        if (poll(&Wait, 1, PollSliceMs) > 0) {
            TakeInput();
        }
    }
}
