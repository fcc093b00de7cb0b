#include "cli/InterruptSignals.h"

#include <csignal>
#include <cstdlib>

namespace {

using THandler = void (*)(int);

constexpr int Caught[] = {SIGINT, SIGBREAK, SIGTERM};
static_assert(sizeof(Caught) / sizeof(Caught[0]) <= MaxCaughtSignals);

THandler GBefore[MaxCaughtSignals] = {};

extern "C" void OnInterrupt(int Number) {
    // The run-time library gives the signal back its default action before
    // calling the handler: take it again, so a second Ctrl+C is caught too.
    std::signal(Number, OnInterrupt);
    NoteInterrupt(Number);
}

} // namespace

const int CaughtSignalCount = sizeof(Caught) / sizeof(Caught[0]);

bool CatchSignal(int Index) {
    const THandler Before = std::signal(Caught[Index], OnInterrupt);
    if (Before == SIG_IGN) {
        std::signal(Caught[Index], SIG_IGN);
    }
    GBefore[Index] = Before;
    return Before != SIG_ERR && Before != SIG_IGN;
}

void RestoreSignal(int Index) {
    std::signal(Caught[Index], GBefore[Index]);
}

void EndAsSignal(int Number) {
    // A reader gone is no signal of the run-time library's: the program
    // just ends, quietly.
    if (Number != ReaderGoneSignal) {
        std::signal(Number, SIG_DFL);
        std::raise(Number);
    }
    std::_Exit(128 + Number);
}
