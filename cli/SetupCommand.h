// detector-setup-cli info and set (without --repeat): connect to the
// detector on one port, write the asked modes (set), read them back, print
// the firmware and the modes, disconnect.
#pragma once

#include "cli/TTerminalFrontEnd.h"
#include "protocol/SetupDetector.h"
#include "protocol/TConnectOutcome.h"
#include "protocol/TDetectorLine.h"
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

// Runs the command with the firmware rules `Rules`; `Report` (open or not)
// gets the record of the setup. 0 on
// success, 1 on a device failure (or when the report could not be written).
int RunSetupCommand(const TSetupCommandOptions& Options, const TFilter& Rules,
                    TSetupReport& Report);

// Connects `Line` to `Port`; a connect that failed is told on the terminal
// (unless a signal ended it).
TConnectOutcome ConnectOnTerminal(TDetectorLine& Line, const std::string& Port,
                                  TTerminalFrontEnd& Terminal);
