// An identified detector as a setup needs it: its firmware and what the
// rules allow it in the mode the program runs in.
#pragma once

#include <string>

struct TDetectorIdentity {
    std::string Firmware;       // cleaned from its "+v" reply
    bool LoopAllowed = false;   // the loop may be set up
    bool TamperAllowed = false; // the tamper may be set up (administrator mode only)
    bool AdminMode = false;
};
