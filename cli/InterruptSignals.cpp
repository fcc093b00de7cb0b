// What the platforms' signal handlers share: the first signal caught, the
// flag every wait of the command line watches, which signals a scope has
// caught, and the program's end after a signal.
#include "cli/InterruptSignals.h"

#include <atomic>
#include <csignal>
#include <iostream>

namespace {

std::atomic<int> GSignal{0};
std::atomic<bool> GInterrupted{false};
bool GInstalled[MaxCaughtSignals] = {};

} // namespace

TInterruptScope::TInterruptScope() {
    for (int I = 0; I < CaughtSignalCount; ++I) {
        GInstalled[I] = CatchSignal(I);
    }
}

TInterruptScope::~TInterruptScope() {
    for (int I = 0; I < CaughtSignalCount; ++I) {
        if (GInstalled[I]) {
            RestoreSignal(I);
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
    EndAsSignal(Number);
}

void NoteInterrupt(int Number) {
    int None = 0;
    GSignal.compare_exchange_strong(None, Number);
    GInterrupted = true;
}

bool Interrupted() {
    return GInterrupted.load();
}

void SetInterrupted(bool Value) {
    GInterrupted = Value;
}

int CaughtSignal() {
    return GSignal.load();
}

void ForgetInterrupt() {
    int Interrupt = SIGINT;
    GSignal.compare_exchange_strong(Interrupt, 0);
}
