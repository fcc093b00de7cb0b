// What a connect came to: connected, or the stage that failed and why. Each
// front end words it once, where it is shown.
#pragma once

#include "serial/COMUtils.h"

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
    TCOMOpenError OpenError;

    bool Connected() const { return Status == TConnectStatus::Connected; }
};
