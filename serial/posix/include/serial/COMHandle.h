// Port handle on POSIX systems: a file descriptor.
#pragma once

#include <termios.h>

using TCOMHandle = int;
inline const TCOMHandle NoCOMPort = -1;

// The line settings a port had before it was opened, kept by whoever holds
// the port and given back when it is closed: a terminal used as a port
// (such as /dev/tty) is not left raw, and a real port keeps what other
// programs set up.
struct TCOMLineBackup {
    bool Kept = false;
    termios Line{};
};
