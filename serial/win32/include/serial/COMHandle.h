// Port handle on Windows: the system's HANDLE (void*), full width.
#pragma once

#include <cstdint>

using TCOMHandle = void*;
inline const TCOMHandle NoCOMPort = reinterpret_cast<void*>(~std::uintptr_t{0});
