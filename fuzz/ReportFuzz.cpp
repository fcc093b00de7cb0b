// Fuzz target for a report file as anyone may have left it: the reader (fed
// in pieces of every size, as the file system gives them), the table's
// Russian cells that the window, its PDF and `report` show, the totals and
// days, the terminal's table and CSV, all on arbitrary text.
#include "cli/ReportCommand.h"
#include "fuzz/FuzzCheck.h"
#include "report/ReportTableText.h"
#include "report/TReportTable.h"
#include "tests/support/CsvRows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using TRows = std::vector<std::vector<std::string>>;

// CSV read back as a spreadsheet reads it; it must be whole.
TRows ParseCsv(const std::string& Text) {
    const std::optional<TCsvRows> Rows = CsvRows(Text);
    DS_FUZZ_CHECK(Rows.has_value());
    return Rows.value_or(TCsvRows{});
}

bool SameRows(const TReportTable& A, const TReportTable& B) {
    if (A.Rows().size() != B.Rows().size()) {
        return false;
    }
    for (std::size_t I = 0; I < A.Rows().size(); ++I) {
        const TReportRow& X = A.Rows()[I];
        const TReportRow& Y = B.Rows()[I];
        if (X.Line != Y.Line || X.Time != Y.Time || X.Firmware != Y.Firmware ||
            X.Result != Y.Result || X.Reason != Y.Reason) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    TReportTable Table;
    {
        std::istringstream In(Text);
        Table.Read(In);
    }
    // The same text handed over in pieces (the first byte says how large)
    // is read the same.
    TReportTable Pieces;
    const std::size_t Piece = Size > 0 ? Data[0] % 7 + 1 : 1;
    std::size_t At = 0;
    Pieces.Read([&](char* Buffer, std::size_t Room) {
        const std::size_t Count = std::min({Room, Piece, Size - At});
        std::memcpy(Buffer, Text.data() + At, Count);
        At += Count;
        return Count;
    });
    DS_FUZZ_CHECK(SameRows(Table, Pieces));
    DS_FUZZ_CHECK(Table.BadLineCount() == Pieces.BadLineCount());

    const TReportTotals& Totals = Table.Totals();
    DS_FUZZ_CHECK(Totals.Records == static_cast<int>(Table.Rows().size()));
    DS_FUZZ_CHECK(Totals.Set + Totals.Failed + Totals.Refused == Totals.Records);
    DS_FUZZ_CHECK(Table.BadLines().size() <= MaxKeptBadLines);
    DS_FUZZ_CHECK(Table.BadLines().size() == std::min(Table.BadLineCount(), MaxKeptBadLines));
    const std::size_t Lines =
        static_cast<std::size_t>(std::count(Text.begin(), Text.end(), '\n')) + 1;
    DS_FUZZ_CHECK(Table.Rows().size() + Table.BadLineCount() <= Lines);

    // The cells the window's table and the PDF's rows are made of.
    const std::size_t Columns = ReportColumnTitles().size();
    const bool WithDate = ReportSpansDays(Table);
    for (const TReportRow& Row : Table.Rows()) {
        const std::vector<std::string> Cells = ReportRowCells(Row, WithDate);
        DS_FUZZ_CHECK(Cells.size() == Columns);
        for (const std::string& Cell : Cells) {
            DS_FUZZ_CHECK(fuzz::ValidUtf8(Cell));
        }
    }
    DS_FUZZ_CHECK(fuzz::ValidUtf8(ReportDaysText(Table)));
    DS_FUZZ_CHECK(fuzz::ValidUtf8(ReportTotalsText(Totals)));

    // The terminal's table: valid text, one line a record and four more
    // (the headings, the totals, the legend, and the days when known).
    std::ostringstream Shown;
    WriteReportText(Table, Shown);
    const std::string Screen = Shown.str();
    DS_FUZZ_CHECK(fuzz::ValidUtf8(Screen));
    const auto ScreenLines =
        static_cast<std::size_t>(std::count(Screen.begin(), Screen.end(), '\n'));
    DS_FUZZ_CHECK(ScreenLines == Table.Rows().size() + 3 + (ReportDaysText(Table).empty() ? 0 : 1));

    // CSV: a row a record, seven fields each, none a spreadsheet would run.
    std::ostringstream Csv;
    WriteReportCsv(Table, Csv);
    const TRows Rows = ParseCsv(Csv.str());
    DS_FUZZ_CHECK(Rows.size() == Table.Rows().size() + 1);
    for (std::size_t I = 1; I < Rows.size(); ++I) {
        DS_FUZZ_CHECK(Rows[I].size() == 7);
        for (const std::string& Field : Rows[I]) {
            DS_FUZZ_CHECK(Field.empty() || Field == "-" ||
                          std::strchr("=+-@\t\r", Field.front()) == nullptr);
        }
    }
    return 0;
}
