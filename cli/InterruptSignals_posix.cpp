/*
 * Saves each signal's former action in GBefore under its index, swaps in a handler that only notes
 * the number, and later puts that action back. RestoreSignal therefore needs an earlier
 * CatchSignal for the same index.
 */
#include "cli/InterruptSignals.h"

#include <csignal>

#include <unistd.h>

namespace {

constexpr int Caught[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
static_assert(sizeof(Caught) / sizeof(Caught[0]) <= MaxCaughtSignals);

struct sigaction GBefore[MaxCaughtSignals];

extern "C" void OnInterrupt(int Number) {
    NoteInterrupt(Number);
}

} // namespace

const int CaughtSignalCount = sizeof(Caught) / sizeof(Caught[0]);

bool CatchSignal(int Index) {
    struct sigaction& Before = GBefore[Index];
    // This first call only queries. sa_handler may share storage with sa_sigaction, so it is
    // compared only when SA_SIGINFO is clear.
    if (sigaction(Caught[Index], nullptr, &Before) != 0 ||
        ((Before.sa_flags & SA_SIGINFO) == 0 && Before.sa_handler == SIG_IGN)) {
        return false;
    }
    struct sigaction Action {};
    Action.sa_handler = OnInterrupt;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    return sigaction(Caught[Index], &Action, nullptr) == 0;
}

void RestoreSignal(int Index) {
    sigaction(Caught[Index], &GBefore[Index], nullptr);
}

void EndAsSignal(int Number) {
    struct sigaction Default {};
    Default.sa_handler = SIG_DFL;
    sigemptyset(&Default.sa_mask);
    sigaction(Number, &Default, nullptr);
    // While blocked, the raised signal would stay pending instead of ending the process.
    sigset_t Only;
    sigemptyset(&Only);
    sigaddset(&Only, Number);
    sigprocmask(SIG_UNBLOCK, &Only, nullptr);
    raise(Number);
    // Reached only if raise returns; SIGTERM (15) then gives status 143.
    _exit(128 + Number);
}
