// What a connect, or the identification in it, came to: connected, or the
// stage that failed and why. Each front end words it once, where it is
// shown.
#pragma once

#include "serial/COMUtils.h"

#include <string>

// What the detector's answer to "+v" made of it.
enum class TIdentifyResult {
    Identified,     // a model served in this mode; its firmware is known
    NoAnswer,       // no reply to any "+v"
    ModelNotServed, // a reply that names no model served in this mode
};

enum class TConnectStatus {
    Connected,
    PortNotOpened,     // OpenError says why
    NoAnswer,          // no reply to any "+v"
    ModelNotServed,    // a reply that names no model served in this mode
    FirmwareNotServed, // the rules allow this firmware nothing (in this mode)
    SettingsNotRead,   // no mode could be read
};

struct TConnectOutcome {
    TConnectStatus Status = TConnectStatus::Connected;
    TCOMOpenError OpenError; // PortNotOpened: why
    std::string Reply;       // the reply to "+v" (UTF-8), once one came

    bool Connected() const { return Status == TConnectStatus::Connected; }
};
