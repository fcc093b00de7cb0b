// The signal handler only writes the signal's number into a pipe; the pipe's
// notifier closes the window from the event loop, which also runs inside the
// session's waits.
#include "app/TCloseSignals.h"

#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int Closing[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int ClosingCount = sizeof(Closing) / sizeof(Closing[0]);

// Global because a signal handler gets no context pointer; -1 marks an end that is not open.
int GPipe[2] = {-1, -1};
struct sigaction GBefore[ClosingCount];
bool GInstalled[ClosingCount] = {};

extern "C" void OnCloseSignal(int Number) {
    // write() may change errno, which the interrupted code may be about to read.
    const int Saved = errno;
    const char Byte = static_cast<char>(Number);
    (void)!write(GPipe[1], &Byte, 1);
    errno = Saved;
}

} // namespace

TCloseSignals::TCloseSignals(QWidget& Window) {
    // Non-blocking at both ends: a full pipe cannot stall the handler, and the draining loop stops
    // once the pipe is empty.
    if (pipe2(GPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        GPipe[0] = GPipe[1] = -1;
        return;
    }
    FNotifier = std::make_unique<QSocketNotifier>(GPipe[0], QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, &Window, [&Window] {
        char Bytes[16];
        // Signals that have piled up are drained together and lead to one close.
        while (read(GPipe[0], Bytes, sizeof Bytes) > 0) {
        }
        Window.close();
    });
    for (int I = 0; I < ClosingCount; ++I) {
        GInstalled[I] = false;
        // A null action only queries the old disposition; sa_handler holds a valid value only
        // without SA_SIGINFO, so the flag is tested first.
        if (sigaction(Closing[I], nullptr, &GBefore[I]) != 0 ||
            ((GBefore[I].sa_flags & SA_SIGINFO) == 0 && GBefore[I].sa_handler == SIG_IGN)) {
            continue;
        }
        struct sigaction Action {};
        Action.sa_handler = OnCloseSignal;
        sigemptyset(&Action.sa_mask);
        Action.sa_flags = SA_RESTART;
        GInstalled[I] = sigaction(Closing[I], &Action, nullptr) == 0;
    }
}

TCloseSignals::~TCloseSignals() {
    // The old dispositions return before the pipe closes, so the handler cannot write to a closed
    // or reused descriptor; the notifier likewise goes before the descriptor it watches.
    for (int I = 0; I < ClosingCount; ++I) {
        if (GInstalled[I]) {
            sigaction(Closing[I], &GBefore[I], nullptr);
            GInstalled[I] = false;
        }
    }
    FNotifier.reset();
    for (int& Fd : GPipe) {
        if (Fd >= 0) {
            close(Fd);
            Fd = -1;
        }
    }
}
