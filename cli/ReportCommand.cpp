#include "cli/ReportCommand.h"

#include "cli/TerminalText.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

constexpr std::size_t Columns = 7;
using TCells = std::array<std::string, Columns>;

// The characters of a UTF-8 text (each of the table's is one column wide).
std::size_t Width(const std::string& Text) {
    return static_cast<std::size_t>(std::count_if(Text.begin(), Text.end(), [](char Byte) {
        return (static_cast<unsigned char>(Byte) & 0xc0) != 0x80;
    }));
}

// A field made fit for a terminal, on one line.
std::string OneLine(const std::string& Text) {
    std::string Line = TerminalText(Text);
    std::replace(Line.begin(), Line.end(), '\n', ' ');
    std::replace(Line.begin(), Line.end(), '\t', ' ');
    return Line;
}

std::string CsvField(const std::string& Text) {
    const std::string Field = TerminalText(Text);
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

} // namespace

void WriteReportText(const TReportTable& Table, std::ostream& Out) {
    std::vector<TCells> Lines;
    Lines.push_back({"№", "Время", "Прошивка", "Шлейф", "Тампер", "Результат", "Причина"});
    for (const TReportRow& Row : Table.Rows()) {
        Lines.push_back({std::to_string(Row.Number), OneLine(TReportTable::ShownTime(Row.Time)),
                         Row.Firmware.empty() ? "?" : OneLine(Row.Firmware), OneLine(Row.Loop),
                         OneLine(Row.Tamper), OneLine(Row.Result), OneLine(Row.Reason)});
    }
    std::array<std::size_t, Columns> Widths{};
    for (const TCells& Cells : Lines) {
        for (std::size_t I = 0; I < Columns; ++I) {
            Widths[I] = std::max(Widths[I], Width(Cells[I]));
        }
    }
    for (const TCells& Cells : Lines) {
        std::string Line;
        for (std::size_t I = 0; I < Columns; ++I) {
            if (I > 0) {
                Line += "  ";
            }
            // The number on the right, the rest on the left; the last
            // column unpadded.
            const std::string Pad(Widths[I] - Width(Cells[I]), ' ');
            Line += I == 0 ? Pad + Cells[I] : I + 1 < Columns ? Cells[I] + Pad : Cells[I];
        }
        Line.erase(Line.find_last_not_of(' ') + 1);
        Out << Line << '\n';
    }
    Out << TReportTable::TotalsText(Table.Totals()) << '\n';
}

void WriteReportCsv(const TReportTable& Table, std::ostream& Out) {
    // Line ends as the platform writes text (CR LF on Windows).
    Out << "number,time,firmware,loop,tamper,result,reason\n";
    for (const TReportRow& Row : Table.Rows()) {
        Out << Row.Number << ',' << CsvField(Row.Time) << ',' << CsvField(Row.Firmware) << ','
            << CsvField(Row.Loop) << ',' << CsvField(Row.Tamper) << ',' << CsvField(Row.Result)
            << ',' << CsvField(Row.Reason) << '\n';
    }
}

int RunReportCommand(const std::string& Path, bool Csv, std::ostream& Out, std::ostream& Err) {
    TReportTable Table;
    std::string Error;
    if (!ReadReportFile(Path, Table, Error)) {
        Err << "Не удалось прочитать файл отчёта " << TerminalText(Path) << ": " << Error << '\n';
        return 2;
    }
    for (const TReportBadLine& Bad : Table.BadLines()) {
        Err << TerminalText(Path) << ", строка " << Bad.Line << ": " << Bad.Why << ", пропущена\n";
    }
    Err.flush();
    if (Csv) {
        WriteReportCsv(Table, Out);
    } else {
        WriteReportText(Table, Out);
    }
    Out.flush();
    return Table.BadLines().empty() ? 0 : 1;
}
