// The report's table as people read it, the same in the series window, in
// its PDF and in the command line's `report`: the column headings, each
// record's cells in Russian, the totals line, the days of the records and
// what the marks mean. CSV keeps the report's own values; this is for the
// eye.
#pragma once

#include "report/TReportTable.h"

#include <string>
#include <vector>

// "№", "Время", "Прошивка", "Шлейф", "Тампер", "Результат", "Причина".
std::vector<std::string> ReportColumnTitles();

// A record's cells, one a column: its number; its time of day ("09:15:02"),
// with its date before it ("04.05.2026 09:15:02") when `WithDate`; the
// firmware, "?" when the detector never named it; the loop and the tamper
// as "НЗ" (normally closed), "НР" (normally open), "—" (the firmware does
// not allow it) or "?" (not known); the result as "настроен", "ошибка" or
// "отказано"; the reason. A time, mode or result this program does not
// write (a hand-edited file's) is shown as it is.
std::vector<std::string> ReportRowCells(const TReportRow& Row, bool WithDate);

// Whether the table's records were made on more than one day (their times'
// dates differ), so that a time of day alone would not tell them apart.
bool ReportSpansDays(const TReportTable& Table);

// The days of the table's records: "04.05.2026", or the first and the last
// ("04.05.2026 – 05.05.2026"); empty when no record has a time with a date.
std::string ReportDaysText(const TReportTable& Table);

// The same, for records gone through one by one: each record's day is
// noted in `First` and `Last` (ISO dates, empty before any), and the days
// are said from them. The records span days when `First` != `Last`.
void NoteReportDay(const TReportRow& Row, std::string& First, std::string& Last);
std::string ReportDaysText(const std::string& First, const std::string& Last);

// "Итого: настроено 3, с ошибкой 1, отказано 1".
std::string ReportTotalsText(const TReportTotals& Totals);

// What the mode cells' marks mean, for under the table.
std::string ReportLegendText();

// The modes the records' series asked for: "шлейф — нормально разомкнутый,
// тампер — нормально замкнутый" (a setting asked both ways in one report:
// "шлейф — нормально разомкнутый или нормально замкнутый"); a setting left
// as it was is not named. Empty when no record says.
std::string ReportAskedModesText(const TReportTable& Table);
