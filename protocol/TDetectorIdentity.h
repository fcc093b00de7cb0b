// An identified detector as a setup needs it: its firmware and what the
// rules allow it in the mode the program runs in.
#pragma once

#include "protocol/TSetting.h"

#include <string>

struct TDetectorIdentity {
    std::string Firmware; // cleaned from its "+v" reply
    // The settings that may be set up (the tamper in administrator mode
    // only).
    TPerSetting<bool> Allowed;
    bool AdminMode = false;
};
