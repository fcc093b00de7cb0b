// detector-setup-cli set ... --repeat [--report FILE]: series setup on one
// port until Ctrl+C, a line per detector, a summary at the end.
#pragma once

#include "protocol/SetupDetector.h"
#include "report/TSetupReport.h"
#include "rules/FilterUnit.h"

#include <ostream>
#include <string>

// One line for a detector: "09:15:02 TQH3.001.007 ok, loop: no, tamper: -".
std::string SeriesLine(const TSetupRecord& Record);

struct TSeriesCommandOptions {
    bool Admin = false;
    bool Verbose = false; // the exchange log on `Err`
    // Each detector's record as one JSON object on a line of `Out`, with the
    // report's fields, instead of its text line; the totals go to `Err`.
    bool Json = false;
    bool Quiet = false; // no greeting: only the records, the totals, the errors
};

// Runs the series; `Report` (open or not) gets a line per detector. 0 when
// no detector failed, 1 otherwise (or when the report could not be
// written, or the port is no serial port).
int RunSeriesCommand(const std::string& Port, const TFilter& Rules, const TSetupRequest& Request,
                     const TSeriesCommandOptions& Options, TSetupReport& Report, std::ostream& Out,
                     std::ostream& Err);
