#include "cli/TerminalWidth.h"

#include <sys/ioctl.h>
#include <unistd.h>

int ErrorTerminalColumns() {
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
