// Port handle on POSIX systems: a file descriptor.
#pragma once

using TCOMHandle = int;
inline const TCOMHandle NoCOMPort = -1;
