// A report read back: its records as the rows of a table (number, time,
// firmware, loop, tamper, result, reason) and their totals, for the command
// line's `report` and the series window, which adds each record as it
// reports it (ReportTableText shows them). Any report file will do, however
// many programs and days wrote it; a line that is no record is left out and
// its number kept, and the rest is read as if it were not there.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

// One record, its fields as the report wrote them ("ok", "nc", ...); a
// field the line does not hold is empty.
struct TReportRow {
    int Number = 0; // 1 for the first record
    int Line = 0;   // its line in the file, 1 for the first; 0 when added
    std::string Time;
    std::string Port;
    std::string Firmware;
    std::string Loop;
    std::string Tamper;
    std::string Result;
    std::string Reason;
    std::string AskedLoop; // "nc", "no"; empty when not asked or not known
    std::string AskedTamper;
};

struct TReportTotals {
    int Records = 0;
    int Set = 0;     // "ok"
    int Failed = 0;  // "failed" and any result this program does not write
    int Refused = 0; // "refused"
};

// A line that was left out, and why (Russian).
struct TReportBadLine {
    int Line = 0;
    std::string Why;
};

// The longest line that may be a record: a record is a few hundred bytes,
// and a longer line is left out unread, however long it is.
inline constexpr std::size_t MaxReportLineBytes = 64 * 1024;
// How many of the lines left out are kept in BadLines (the first ones);
// the rest are only counted.
inline constexpr std::size_t MaxKeptBadLines = 100;

class TReportTable {
public:
    // Reads every line of `In`. A UTF-8 byte-order mark before the first
    // line (an editor's), carriage returns before the line ends, and blank
    // lines are no faults. Never holds more than MaxReportLineBytes of a
    // line.
    void Read(std::istream& In);
    // The same, reading with `ReadSome` (as fread: up to `Size` bytes into
    // `Buffer`, 0 at the end).
    void Read(const std::function<std::size_t(char* Buffer, std::size_t Size)>& ReadSome);
    // One line of a report (without its line end), the `LineNumber`th.
    // False when it is no record: it is then only kept in BadLines.
    bool AddLine(std::string_view Text, int LineNumber);
    // A record as the report writes it (SetupRecordJson); false when it is
    // no record (not an object, or without its result).
    bool AddRecord(const nlohmann::json& Record, int LineNumber = 0);

    // Each record, as it is read, goes to `Sink` instead of into Rows(): a
    // report of any size is then gone through in the room of one line. The
    // totals are kept all the same.
    void SendRowsTo(std::function<void(const TReportRow&)> Sink) { FSink = std::move(Sink); }

    const std::vector<TReportRow>& Rows() const { return FRows; }
    const TReportTotals& Totals() const { return FTotals; }
    // The first MaxKeptBadLines lines left out, and how many there were.
    const std::vector<TReportBadLine>& BadLines() const { return FBadLines; }
    std::size_t BadLineCount() const { return FBadLineCount; }

private:
    void AddBadLine(int LineNumber, const char* Why);

    std::vector<TReportRow> FRows;
    TReportTotals FTotals;
    std::vector<TReportBadLine> FBadLines;
    std::size_t FBadLineCount = 0;
    std::function<void(const TReportRow&)> FSink;
};

// Reads the report at `Path` (UTF-8) into `Table`; false with the reason in
// `Error` (Russian) when it cannot be opened or read, or is no regular file
// (a folder, a device, a pipe).
bool ReadReportFile(const std::string& Path, TReportTable& Table, std::string& Error);
