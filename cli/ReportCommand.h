// detector-setup-cli report FILE [--csv]: a report file's records as a
// table with their totals, or as CSV (a header row, then one row a record).
#pragma once

#include "report/TReportTable.h"

#include <ostream>
#include <string>

// The table as the series window and its PDF show it (ReportTableText):
// the days, the headings, a row a record in columns aligned as a terminal
// shows them, the totals and what the marks mean.
void WriteReportText(const TReportTable& Table, std::ostream& Out);
// One CSV field: a text that a spreadsheet would take for a formula (it
// begins with "=", "+", "-", "@", a tab or a carriage return) gets a leading
// apostrophe, and a field that holds a comma, a quote or a line end is
// quoted, its quotes doubled.
std::string CsvField(const std::string& Text);
// The records as CSV: a header row, then one row a record in the report's
// own values, each field as CsvField writes it.
void WriteReportCsv(const TReportTable& Table, std::ostream& Out);

// Names on `Err` the lines of the report at `Path` that were left out.
void WriteBadLines(const std::string& Path, const TReportTable& Table, std::ostream& Err);

// Reads `Path` and writes it to `Out`; each line that is no record is named
// on `Err` by its number and left out. 0 when every line was a record, 1
// when one was not, 2 when the file cannot be read.
int RunReportCommand(const std::string& Path, bool Csv, std::ostream& Out, std::ostream& Err);
