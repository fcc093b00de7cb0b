// Fuzz target for one command exchange on a real pseudo-terminal: the input
// says what the "detector" sends and when, the session sends "+v" and waits
// for the reply, and the outcome is compared with what the exchange rules
// say it must be.
//
// Input: one byte S, then S bytes of stale input that are waiting before the
// command goes out; then pieces, each a byte G (pumps to let pass, G % 4),
// a byte L and L bytes that arrive at that pump of the wait. The fake clock
// makes the 5-second wait take no real time; after writing a piece the
// harness waits until the port really holds it, so the run is the same every
// time.
#include "fuzz/FuzzCheck.h"
#include "protocol/ReplyText.h"
#include "protocol/TDetectorLine.h"
#include "rules/FilterUnit.h"
#include "serial/COMUtils.h"
#include "serial/TCOMPort.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TFakeClock.h"
#include "tests/support/TRecordingFrontEnd.h"
#include "tests/support/TTestRules.h"
#include "text/TextCodec.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/ioctl.h>

namespace {

// Two pumps per poll; a wait of ReplyTimeout has this many polls.
constexpr int Polls = static_cast<int>(ReplyTimeout / PollSpacing);
constexpr int PumpsPerPoll = 2;
// The terminal's input buffer takes 4095 bytes in raw mode; stay below it.
constexpr std::size_t MaxQueued = 3000;

struct TPiece {
    int Pump;
    std::string Bytes;
};

int Queued(int Fd) {
    int Count = 0;
    return ioctl(Fd, TIOCINQ, &Count) == 0 ? Count : -1;
}

// Waits until the port's input queue holds `Count` bytes.
void AwaitQueued(const TPtyPair& Pty, int Count) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Queued(Pty.Slave()) != Count) {
        if (std::chrono::steady_clock::now() > Deadline) {
            std::fprintf(stderr, "harness: the pty holds %d bytes, not %d\n", Queued(Pty.Slave()),
                         Count);
            std::abort();
        }
        std::this_thread::yield();
    }
}

std::string AsRead(std::string Bytes) {
    for (char& C : Bytes) {
        if (C == '\0') {
            C = ' ';
        }
    }
    return Bytes;
}

struct THarness {
    TPtyPair Pty;
    TRecordingFrontEnd FrontEnd;
    TFakeClock Clock{0, 0};
    TCOMPort Port;
    std::unique_ptr<TDetectorLine> Session;

    THarness() {
        if (!Pty.Valid()) {
            std::fprintf(stderr, "harness: no pty\n");
            std::abort();
        }
        FrontEnd.Port = Pty.SlavePath();
        Session = std::make_unique<TDetectorLine>(FrontEnd, Clock, Port, BuiltInTestRules(), false);
        if (!Session->OpenPort(FrontEnd.Port)) {
            std::fprintf(stderr, "harness: cannot open %s\n", FrontEnd.Port.c_str());
            std::abort();
        }
    }

    // Leaves nothing behind for the next input. The port is opened afresh,
    // so that a "+v" after one that went unanswered is no repeat (which
    // would keep what is waiting for its wait instead of dropping it).
    void Reset() {
        std::string Rest;
        do {
            Port.Read(Rest);
        } while (!Rest.empty());
        while (!Pty.Read(4096, 0).empty()) {
        }
        if (!Session->OpenPort(FrontEnd.Port)) {
            std::fprintf(stderr, "harness: cannot open %s again\n", FrontEnd.Port.c_str());
            std::abort();
        }
        FrontEnd.ClearRecords();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static THarness H;
    H.Reset();

    // Parse the script.
    std::size_t At = 0;
    auto Take = [&](std::size_t Count) {
        const std::size_t N = std::min(Count, Size - At);
        std::string Bytes(reinterpret_cast<const char*>(Data) + At, N);
        At += N;
        return Bytes;
    };
    const std::string Stale = Size > 0 ? Take(Data[At++]) : std::string();
    std::vector<TPiece> Pieces;
    std::size_t Total = Stale.size();
    int Pump = 0;
    while (At + 2 <= Size) {
        Pump += Data[At] % 4;
        const std::size_t Length = Data[At + 1];
        At += 2;
        std::string Bytes = Take(Length);
        if (Total + Bytes.size() > MaxQueued) {
            break;
        }
        Total += Bytes.size();
        Pieces.push_back({Pump, std::move(Bytes)});
        ++Pump;
    }

    // What the exchange must do: a piece given at pump P is read by poll
    // P / 2 + 1; the reply is everything read up to the first poll whose
    // text completes "OK"; the wait logs what it read, once.
    std::string Received;
    bool Accepted = false;
    for (int Poll = 1; Poll < Polls && !Accepted; ++Poll) {
        std::string Part;
        for (const TPiece& P : Pieces) {
            if (P.Pump / PumpsPerPoll + 1 == Poll) {
                Part += AsRead(P.Bytes);
            }
        }
        Received += Part;
        Accepted = !Part.empty() && ReplyHasOK(Received);
    }

    // Run it.
    if (!Stale.empty()) {
        DS_FUZZ_CHECK(H.Pty.Write(Stale));
        AwaitQueued(H.Pty, static_cast<int>(Stale.size()));
    }
    DS_FUZZ_CHECK(H.Session->SendCommand("+v"));
    DS_FUZZ_CHECK(H.Pty.Read(3, 2000) == "+v\r");

    int Now = 0;
    std::size_t Next = 0;
    int QueuedNow = 0;
    H.FrontEnd.OnPump = [&] {
        // Even pumps come right after a poll, which took all that was there.
        if (Now % PumpsPerPoll == 0) {
            QueuedNow = 0;
        }
        while (Next < Pieces.size() && Pieces[Next].Pump == Now) {
            DS_FUZZ_CHECK(H.Pty.Write(Pieces[Next].Bytes));
            QueuedNow += static_cast<int>(Pieces[Next].Bytes.size());
            ++Next;
        }
        AwaitQueued(H.Pty, QueuedNow);
        ++Now;
    };
    const std::uint32_t Start = H.Clock.GetTickCount();
    std::string Reply;
    const bool Got = H.Session->WaitReply(Reply, ReplyTimeout);
    const std::uint32_t Spent = H.Clock.GetTickCount() - Start;
    H.FrontEnd.OnPump = nullptr;

    DS_FUZZ_CHECK(Got == Accepted);
    DS_FUZZ_CHECK(Spent <= ReplyTimeout);
    std::vector<std::string> Log;
    if (!Stale.empty()) {
        Log.push_back(AnsiToUtf8(AsRead(Stale)));
    }
    Log.push_back("<< +v");
    Log.push_back(AnsiToUtf8(Received));
    DS_FUZZ_CHECK(H.FrontEnd.Texts == Log);
    if (Got) {
        // The reply is what came, less an echo of the command; the log
        // shows it whole.
        DS_FUZZ_CHECK(Reply == AnsiToUtf8(StripEcho(Received, "+v")));
    } else {
        DS_FUZZ_CHECK(Reply.empty());
        DS_FUZZ_CHECK(Spent == ReplyTimeout);
    }
    return 0;
}
