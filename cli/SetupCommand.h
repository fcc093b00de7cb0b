// detector-setup-cli info and set (without --repeat): connect to the
// detector on one port, write the asked modes (set), read them back, print
// the firmware and the modes, disconnect.
#pragma once

#include "report/TSetupReport.h"

#include <functional>
#include <optional>
#include <string>

struct TSetupCommandOptions {
    std::string Port;
    bool Set = false;        // set: write the asked modes; info: only read them
    std::optional<int> Loop; // 1 normally closed, 0 normally open
    std::optional<int> Tamper;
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
