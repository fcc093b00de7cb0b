// detector-setup-cli info and set (without --repeat): connect to the
// detector on one port, write the asked modes (set), read them back, print
// the firmware and the modes, disconnect.
#pragma once

#include "protocol/SetupDetector.h"
#include "report/TSetupReport.h"

#include <functional>
#include <string>

struct TSetupCommandOptions {
    std::string Port;
    bool Set = false;      // set: write the asked modes; info: only read them
    TSetupRequest Request; // the modes to set (set only)
    bool Admin = false;
    bool Verbose = false;
    bool Json = false;
    // The width of the terminal on stderr, for the status line of a long
    // wait (0: no terminal).
    std::function<int()> Columns;
};

// Runs the command; `Report` (open or not) gets the record of the setup. 0 on
// success, 1 on a device failure (or when the report could not be written).
int RunSetupCommand(const TSetupCommandOptions& Options, TSetupReport& Report);
