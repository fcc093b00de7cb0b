// The record of one detector's setup: what it reported, what became of the
// asked settings and the modes read back. The command line prints and
// reports it, the window can show it; nothing in it depends on how it is
// shown (report/SetupRecordText renders it).
#pragma once

#include "protocol/TContactMode.h"

#include <optional>
#include <string>

// What became of a detector's setup.
enum class TSetupResult {
    Ok,      // every asked setting written and named so when read back
    Failed,  // a write or its confirmation went wrong, or the detector was silent
    Refused, // not served, or an asked setting not allowed: nothing written
};

// A setting's mode as a record holds it.
enum class TRecordedMode {
    NotAllowed, // the firmware does not allow the setting
    Unknown,    // the mode could not be read (or named nothing)
    NormallyClosed,
    NormallyOpen,
};

// The recorded mode of a setting the firmware allows or not, whose mode was
// read as `Mode` (empty: not read).
constexpr TRecordedMode RecordedMode(bool Allowed, std::optional<TContactMode> Mode) {
    if (!Allowed) {
        return TRecordedMode::NotAllowed;
    }
    if (!Mode) {
        return TRecordedMode::Unknown;
    }
    return *Mode == TContactMode::NormallyClosed ? TRecordedMode::NormallyClosed
                                                 : TRecordedMode::NormallyOpen;
}

// One detector's outcome.
struct TSetupRecord {
    std::string Time;     // ISO 8601 local time with its offset
    std::string Port;     // as given
    std::string Firmware; // as the detector reported it (cleaned, ShortReply)
    TSetupResult Result = TSetupResult::Failed;
    TRecordedMode Loop = TRecordedMode::Unknown; // the modes read back
    TRecordedMode Tamper = TRecordedMode::Unknown;
    std::string Reason; // why it failed or was refused (Russian), may be empty
};
