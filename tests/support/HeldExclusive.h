// Whether a terminal refuses further opens, for tests of who holds a port.
#pragma once

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Whether the terminal at `Path` refuses further opens. Root is let in all
// the same, so the flag itself is asked for too.
inline bool HeldExclusive(const std::string& Path) {
    const int Fd = open(Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0) {
        return errno == EBUSY;
    }
    int Flag = 0;
    const bool Held = ioctl(Fd, TIOCGEXCL, &Flag) == 0 && Flag != 0;
    close(Fd);
    return Held;
}
