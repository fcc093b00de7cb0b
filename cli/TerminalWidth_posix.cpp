#include "cli/TerminalWidth.h"

#include <atomic>
#include <csignal>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Set when the terminal's size has changed since it was last read.
std::atomic<bool> GResized{true};

extern "C" void OnResize(int) {
    GResized = true;
}

void ListenForResizes() {
    struct sigaction Action {};
    Action.sa_handler = OnResize;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &Action, nullptr);
}

int ReadColumns() {
    if (isatty(STDERR_FILENO) == 0) {
        return 0;
    }
    winsize Size{};
    // A terminal that does not say its size (a serial console) is taken as
    // the usual 80 columns.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &Size) != 0 || Size.ws_col == 0) {
        return 80;
    }
    return Size.ws_col;
}

} // namespace

int ErrorTerminalColumns() {
    static const bool Listening = (ListenForResizes(), true);
    static std::atomic<int> Columns{0};
    static_cast<void>(Listening);
    if (GResized.exchange(false)) {
        Columns = ReadColumns();
    }
    return Columns;
}
