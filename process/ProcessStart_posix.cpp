/*
 * Fills closed standard descriptors from the lowest up, then ignores SIGXFSZ.
 */
#include "process/ProcessStart.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

void PrepareProcess() {
    for (int Fd = STDIN_FILENO; Fd <= STDERR_FILENO; ++Fd) {
        if (fcntl(Fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lowest free descriptor is the closed one itself.
        const int Null = open("/dev/null", O_RDWR);
        // A different number is copied onto Fd and closed; closing Fd itself would reopen the gap.
        if (Null >= 0 && Null != Fd) {
            dup2(Null, Fd);
            close(Null);
        }
    }
    std::signal(SIGXFSZ, SIG_IGN);
}
