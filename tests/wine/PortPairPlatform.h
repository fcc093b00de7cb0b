// What the port-pair tests need to know about the platform they run on.
#pragma once

#include "serial/COMUtils.h"

#include <cstdint>
#include <string>

// Line settings of an open port, as the system reports them.
struct TLineSettings {
    std::uint32_t Baud = 0;
    int DataBits = 0;
    char Parity = '?'; // 'N', 'O', 'E', ...
    int StopBits = 0;
};

// False when the system would not tell.
bool ReadLineSettings(TCOMHandle Handle, TLineSettings& Settings);

// A port name that no system here has.
std::string MissingPortName();
