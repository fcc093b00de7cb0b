#include "cli/InterruptSignals.h"

#include <csignal>
#include <iostream>

#include <unistd.h>

namespace {

constexpr int Caught[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int CaughtCount = sizeof(Caught) / sizeof(Caught[0]);

struct sigaction GBefore[CaughtCount];
bool GInstalled[CaughtCount] = {};

extern "C" void OnInterrupt(int Number) {
    NoteInterrupt(Number);
}

} // namespace

TInterruptScope::TInterruptScope() {
    for (int I = 0; I < CaughtCount; ++I) {
        GInstalled[I] = false;
        if (sigaction(Caught[I], nullptr, &GBefore[I]) != 0 ||
            ((GBefore[I].sa_flags & SA_SIGINFO) == 0 && GBefore[I].sa_handler == SIG_IGN)) {
            continue;
        }
        struct sigaction Action {};
        Action.sa_handler = OnInterrupt;
        sigemptyset(&Action.sa_mask);
        Action.sa_flags = SA_RESTART;
        GInstalled[I] = sigaction(Caught[I], &Action, nullptr) == 0;
    }
}

TInterruptScope::~TInterruptScope() {
    for (int I = 0; I < CaughtCount; ++I) {
        if (GInstalled[I]) {
            sigaction(Caught[I], &GBefore[I], nullptr);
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
    struct sigaction Default {};
    Default.sa_handler = SIG_DFL;
    sigemptyset(&Default.sa_mask);
    sigaction(Number, &Default, nullptr);
    sigset_t Only;
    sigemptyset(&Only);
    sigaddset(&Only, Number);
    sigprocmask(SIG_UNBLOCK, &Only, nullptr);
    raise(Number);
    _exit(128 + Number);
}
