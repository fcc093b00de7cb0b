#include "cli/InterruptSignals.h"

#include <csignal>
#include <cstdlib>
#include <iostream>

namespace {

using THandler = void (*)(int);

constexpr int Caught[] = {SIGINT, SIGBREAK, SIGTERM};
constexpr int CaughtCount = sizeof(Caught) / sizeof(Caught[0]);

THandler GBefore[CaughtCount] = {};
bool GInstalled[CaughtCount] = {};

extern "C" void OnInterrupt(int Number) {
    // The run-time library gives the signal back its default action before
    // calling the handler: take it again, so a second Ctrl+C is caught too.
    std::signal(Number, OnInterrupt);
    NoteInterrupt(Number);
}

} // namespace

TInterruptScope::TInterruptScope() {
    for (int I = 0; I < CaughtCount; ++I) {
        const THandler Before = std::signal(Caught[I], OnInterrupt);
        GInstalled[I] = Before != SIG_ERR && Before != SIG_IGN;
        if (Before == SIG_IGN) {
            std::signal(Caught[I], SIG_IGN);
        }
        GBefore[I] = Before;
    }
}

TInterruptScope::~TInterruptScope() {
    for (int I = 0; I < CaughtCount; ++I) {
        if (GInstalled[I]) {
            std::signal(Caught[I], GBefore[I]);
            GInstalled[I] = false;
        }
    }
}

void EndIfInterrupted() {
    const int Number = CaughtSignal();
    if (Number == 0) {
        return;
    }
    std::cout.flush();
    std::cerr.flush();
    // A reader gone is no signal of the run-time library's: the program
    // just ends, quietly.
    if (Number != ReaderGoneSignal) {
        std::signal(Number, SIG_DFL);
        std::raise(Number);
    }
    std::_Exit(128 + Number);
}
