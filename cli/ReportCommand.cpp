#include "cli/ReportCommand.h"

#include "cli/TerminalText.h"
#include "report/ReportTableText.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace {

using TCells = std::vector<std::string>;

// A field made fit for a terminal, on one line.
std::string OneLine(const std::string& Text) {
    std::string Line = TerminalText(Text);
    std::replace(Line.begin(), Line.end(), '\n', ' ');
    std::replace(Line.begin(), Line.end(), '\t', ' ');
    return Line;
}

// A spreadsheet takes a cell that begins with one of these for a formula
// (a tab or a line end before one, too).
bool LooksLikeFormula(const std::string& Field) {
    // A lone "-" is the report's "not allowed", and no formula.
    return !Field.empty() && Field != "-" &&
           std::string_view("=+-@\t\r").find(Field.front()) != std::string_view::npos;
}

void WriteCsvRow(const TReportRow& Row, std::ostream& Out) {
    Out << Row.Number << ',' << CsvField(Row.Time) << ',' << CsvField(Row.Firmware) << ','
        << CsvField(Row.Loop) << ',' << CsvField(Row.Tamper) << ',' << CsvField(Row.Result) << ','
        << CsvField(Row.Reason) << '\n';
}

} // namespace

std::string CsvField(const std::string& Text) {
    std::string Field = TerminalText(Text);
    // What a detector sent (its firmware) may be made to look like a
    // formula: a leading apostrophe has every spreadsheet take it as text.
    if (LooksLikeFormula(Field)) {
        Field.insert(0, 1, '\'');
    }
    if (Field.find_first_of(",\"\r\n") == std::string::npos) {
        return Field;
    }
    std::string Quoted = "\"";
    for (const char Char : Field) {
        Quoted += Char;
        if (Char == '"') {
            Quoted += '"';
        }
    }
    return Quoted + "\"";
}

namespace {

// The terminal's table, its records gone through twice: first measured (the
// columns' widths, both with dates and without, and the days), then
// written. Only a row's cells are held at a time.
class TTextTable {
public:
    TTextTable() {
        for (auto& Widths : FWidths) {
            Widths = ColumnWidths(ReportColumnTitles(), {});
        }
    }
    void Measure(const TReportRow& Row) {
        for (const bool WithDate : {false, true}) {
            FWidths[WithDate] = ColumnWidths(Cells(Row, WithDate), FWidths[WithDate]);
        }
        NoteReportDay(Row, FFirst, FLast);
    }
    void WriteHead(std::ostream& Out) const {
        const std::string Days = ReportDaysText(FFirst, FLast);
        if (!Days.empty()) {
            Out << "Дата: " << Days << '\n';
        }
        WriteLine(ReportColumnTitles(), Out);
    }
    void WriteRow(const TReportRow& Row, std::ostream& Out) const {
        WriteLine(Cells(Row, WithDate()), Out);
    }

private:
    bool WithDate() const { return FFirst != FLast; }
    static TCells Cells(const TReportRow& Row, bool WithDate) {
        TCells Cells = ReportRowCells(Row, WithDate);
        for (std::string& Cell : Cells) {
            Cell = OneLine(Cell);
        }
        return Cells;
    }
    // Each column as wide as a terminal shows its widest cell.
    static std::vector<std::size_t> ColumnWidths(const TCells& Cells,
                                                 std::vector<std::size_t> Widths) {
        Widths.resize(Cells.size(), 0);
        for (std::size_t I = 0; I < Cells.size(); ++I) {
            Widths[I] = std::max(Widths[I], DisplayColumns(Cells[I]));
        }
        return Widths;
    }
    void WriteLine(const TCells& Cells, std::ostream& Out) const {
        const std::vector<std::size_t>& Widths = FWidths[WithDate()];
        const std::size_t Columns = Cells.size();
        std::string Line;
        for (std::size_t I = 0; I < Columns; ++I) {
            if (I > 0) {
                Line += "  ";
            }
            // The number on the right, the rest on the left; the last
            // column unpadded.
            const std::string Pad(Widths[I] - DisplayColumns(Cells[I]), ' ');
            Line += I == 0 ? Pad + Cells[I] : I + 1 < Columns ? Cells[I] + Pad : Cells[I];
        }
        Line.erase(Line.find_last_not_of(' ') + 1);
        Out << Line << '\n';
    }

    std::vector<std::size_t> FWidths[2];
    std::string FFirst;
    std::string FLast;
};

void WriteReportEnd(const TReportTotals& Totals, std::ostream& Out) {
    Out << ReportTotalsText(Totals) << '\n' << ReportLegendText() << '\n';
}

} // namespace

void WriteReportText(const TReportTable& Table, std::ostream& Out) {
    TTextTable Text;
    for (const TReportRow& Row : Table.Rows()) {
        Text.Measure(Row);
    }
    Text.WriteHead(Out);
    for (const TReportRow& Row : Table.Rows()) {
        Text.WriteRow(Row, Out);
    }
    WriteReportEnd(Table.Totals(), Out);
}

void WriteReportCsv(const TReportTable& Table, std::ostream& Out) {
    // The report's own values ("ok", "nc", the whole ISO time), which a
    // spreadsheet or a script reads without knowing the table's Russian.
    // Line ends as the platform writes text (CR LF on Windows).
    Out << "number,time,firmware,loop,tamper,result,reason\n";
    for (const TReportRow& Row : Table.Rows()) {
        WriteCsvRow(Row, Out);
    }
}

void WriteBadLines(const std::string& Path, const TReportTable& Table, std::ostream& Err) {
    for (const TReportBadLine& Bad : Table.BadLines()) {
        Err << TerminalText(Path) << ", строка " << Bad.Line << ": " << Bad.Why << ", пропущена\n";
    }
    if (Table.BadLineCount() > Table.BadLines().size()) {
        Err << TerminalText(Path) << ": и ещё " << Table.BadLineCount() - Table.BadLines().size()
            << " строк пропущено\n";
    }
    Err.flush();
}

namespace {

// The text of the report at `Path`, read a second time: `Measured` is the
// first reading, whose records alone are written (any added since are
// not). False when the second reading fails.
bool WriteTextTwice(const std::string& Path, const TTextTable& Text, const TReportTable& Measured,
                    std::ostream& Out, std::ostream& Err) {
    Text.WriteHead(Out);
    TReportTable Again;
    Again.SendRowsTo([&](const TReportRow& Row) {
        if (Row.Number <= Measured.Totals().Records) {
            Text.WriteRow(Row, Out);
        }
    });
    std::string Error;
    if (!ReadReportFile(Path, Again, Error)) {
        Out.flush();
        Err << "Не удалось прочитать файл отчёта " << TerminalText(Path) << ": " << Error << '\n';
        return false;
    }
    WriteReportEnd(Measured.Totals(), Out);
    return true;
}

} // namespace

int RunReportCommand(const std::string& Path, bool Csv, std::ostream& Out, std::ostream& Err) {
    TReportTable Table;
    // The text is measured as the file is read the first time (the rows are
    // not kept), and written as it is read again.
    TTextTable Text;
    std::string Error;
    bool HeaderWritten = false;
    if (Csv) {
        // Row by row as they are read, so that a report of any size takes
        // the room of one line.
        Table.SendRowsTo([&](const TReportRow& Row) {
            if (!HeaderWritten) {
                WriteReportCsv(TReportTable(), Out);
                HeaderWritten = true;
            }
            WriteCsvRow(Row, Out);
        });
    } else {
        Table.SendRowsTo([&](const TReportRow& Row) { Text.Measure(Row); });
    }
    if (!ReadReportFile(Path, Table, Error)) {
        Out.flush();
        Err << "Не удалось прочитать файл отчёта " << TerminalText(Path) << ": " << Error << '\n';
        return 2;
    }
    WriteBadLines(Path, Table, Err);
    if (Csv) {
        if (!HeaderWritten) {
            WriteReportCsv(Table, Out);
        }
    } else if (!WriteTextTwice(Path, Text, Table, Out, Err)) {
        return 2;
    }
    Out.flush();
    return Table.BadLineCount() == 0 ? 0 : 1;
}
