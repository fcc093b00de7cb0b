// Port handle on Windows: the system's HANDLE (void*), full width.
#pragma once

#include <cstdint>

using TCOMHandle = void*;
inline const TCOMHandle NoCOMPort = reinterpret_cast<void*>(~std::uintptr_t{0});

// The line settings a port had before it was opened: nothing on Windows,
// where the driver's settings belong to the open handle and go with it.
struct TCOMLineBackup {};
