// What the platforms' signal handlers share: the first signal caught, and
// the flag every wait of the command line watches.
#include "cli/InterruptSignals.h"

#include "cli/TTerminalFrontEnd.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<int> GSignal{0};

} // namespace

void NoteInterrupt(int Number) {
    int None = 0;
    GSignal.compare_exchange_strong(None, Number);
    TTerminalFrontEnd::Interrupted = true;
}

int CaughtSignal() {
    return GSignal.load();
}

void ForgetInterrupt() {
    int Interrupt = SIGINT;
    GSignal.compare_exchange_strong(Interrupt, 0);
}
