// The record of one detector's setup: what it reported, what became of the
// asked settings and the modes read back. The command line prints and
// reports it; nothing in it depends on how it is shown.
#pragma once

#include <string>

// One detector's outcome.
struct TSetupRecord {
    std::string Time;     // ISO 8601 local time with its offset
    std::string Port;     // as given
    std::string Firmware; // as the detector reported it (cleaned, ShortReply)
    std::string Result;   // "ok", "failed" or "refused"
    std::string Loop;     // the modes read back: "nc", "no", "-" or "?"
    std::string Tamper;
    std::string Reason; // why it failed or was refused (Russian), may be empty
};
