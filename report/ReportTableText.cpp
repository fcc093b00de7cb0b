/*
 * Turns a report's rows and totals into the Russian text a reader sees: table cells, the span of
 * days, the totals, the legend and the modes asked for. Stored times are matched against one fixed
 * shape before being cut by position; a time of another form is shown as it stands and takes no
 * part in the days. Days are gathered as ISO text by NoteReportDay, for one row or through
 * DateRange for a whole table, and are put in day-first order only for display.
 */
#include "report/ReportTableText.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

namespace {

// A report's time, YYYY-MM-DDTHH:MM:SS and then the fraction or the offset.
bool IsoTime(std::string_view Time) {
    // Each 'd' stands for a digit, any other character for itself. Only these 19 characters are
    // compared: what follows is ignored, and numbers are not checked for range.
    constexpr std::string_view Shape = "dddd-dd-ddTdd:dd:dd";
    if (Time.size() < Shape.size()) {
        return false;
    }
    for (std::size_t I = 0; I < Shape.size(); ++I) {
        const bool Fits = Shape[I] == 'd' ? Time[I] >= '0' && Time[I] <= '9' : Time[I] == Shape[I];
        if (!Fits) {
            return false;
        }
    }
    return true;
}

// "2026-05-04" as "04.05.2026".
std::string ShownDate(std::string_view IsoDate) {
    // substr throws when its start lies past the end, so an empty day has to be kept out before
    // this call.
    return std::string(IsoDate.substr(8, 2)) + "." + std::string(IsoDate.substr(5, 2)) + "." +
           std::string(IsoDate.substr(0, 4));
}

std::string TimeCell(const std::string& Time, bool WithDate) {
    if (!IsoTime(Time)) {
        return Time;
    }
    // In "2026-05-04T09:15:02+03:00" the day is characters 0 to 9 and the time 11 to 18, giving
    // "09:15:02". The offset is dropped without converting the hour.
    const std::string OfDay = Time.substr(11, 8);
    return WithDate ? ShownDate(std::string_view(Time).substr(0, 10)) + " " + OfDay : OfDay;
}

std::string ModeCell(const std::string& Mode) {
    if (Mode == "nc") {
        return "НЗ";
    }
    if (Mode == "no") {
        return "НР";
    }
    if (Mode == "-") {
        return "—";
    }
    // A code not known here is shown unchanged rather than hidden.
    return Mode.empty() ? "?" : Mode;
}

std::string ResultCell(const std::string& Result) {
    if (Result == "ok") {
        return "настроен";
    }
    if (Result == "failed") {
        return "ошибка";
    }
    if (Result == "refused") {
        return "отказано";
    }
    return Result;
}

// The first and the last of the records' dates (ISO, so that they sort as
// text); both empty when none has one.
std::pair<std::string, std::string> DateRange(const TReportTable& Table) {
    std::string First;
    std::string Last;
    for (const TReportRow& Row : Table.Rows()) {
        NoteReportDay(Row, First, Last);
    }
    return {First, Last};
}

} // namespace

std::vector<std::string> ReportColumnTitles() {
    return {"№", "Время", "Прошивка", "Шлейф", "Тампер", "Результат", "Причина"};
}

std::vector<std::string> ReportRowCells(const TReportRow& Row, bool WithDate) {
    return {std::to_string(Row.Number),
            TimeCell(Row.Time, WithDate),
            Row.Firmware.empty() ? "?" : Row.Firmware,
            ModeCell(Row.Loop),
            ModeCell(Row.Tamper),
            ResultCell(Row.Result),
            Row.Reason};
}

void NoteReportDay(const TReportRow& Row, std::string& First, std::string& Last) {
    if (!IsoTime(Row.Time)) {
        return;
    }
    const std::string Day = Row.Time.substr(0, 10);
    // An empty string sorts before any day, so First needs its own test or it would stay empty;
    // std::max replaces an empty Last by itself.
    if (First.empty() || Day < First) {
        First = Day;
    }
    Last = std::max(Last, Day);
}

std::string ReportDaysText(const std::string& First, const std::string& Last) {
    if (First.empty()) {
        return {};
    }
    // 2026-05-04 and 2026-05-06 give "04.05.2026 – 06.05.2026"; a single day is named once.
    return First == Last ? ShownDate(First) : ShownDate(First) + " – " + ShownDate(Last);
}

bool ReportSpansDays(const TReportTable& Table) {
    const auto [First, Last] = DateRange(Table);
    // Without a dated row both ends are empty, hence equal, and the answer is false.
    return First != Last;
}

std::string ReportDaysText(const TReportTable& Table) {
    const auto [First, Last] = DateRange(Table);
    return ReportDaysText(First, Last);
}

std::string ReportTotalsText(const TReportTotals& Totals) {
    return "Итого: настроено " + std::to_string(Totals.Set) + ", с ошибкой " +
           std::to_string(Totals.Failed) + ", отказано " + std::to_string(Totals.Refused);
}

std::string ReportLegendText() {
    return "НЗ — нормально замкнутый; НР — нормально разомкнутый; прочерк (—) — прошивка не "
           "позволяет менять этот режим; знак «?» — режим прочитать не удалось.";
}

std::string ReportAskedModesText(const TReportTable& Table) {
    std::vector<std::string> Loops;
    std::vector<std::string> Tampers;
    // Keeps each mode once, in the order the rows first ask for it; a row that asked for none adds
    // nothing.
    const auto Note = [](std::vector<std::string>& Seen, const std::string& Mode) {
        if (!Mode.empty() && std::find(Seen.begin(), Seen.end(), Mode) == Seen.end()) {
            Seen.push_back(Mode);
        }
    };
    for (const TReportRow& Row : Table.Rows()) {
        Note(Loops, Row.AskedLoop);
        Note(Tampers, Row.AskedTamper);
    }
    const auto Named = [](const char* Setting, const std::vector<std::string>& Modes) {
        std::string Text = std::string(Setting) + " — ";
        for (std::size_t I = 0; I < Modes.size(); ++I) {
            Text += I == 0 ? "" : " или ";
            Text += Modes[I] == "nc"   ? "нормально замкнутый"
                    : Modes[I] == "no" ? "нормально разомкнутый"
                                       : Modes[I];
        }
        return Text;
    };
    std::string Text;
    if (!Loops.empty()) {
        Text = Named("шлейф", Loops);
    }
    // The comma is added only when the loop part is there; with neither setting asked the text
    // stays empty.
    if (!Tampers.empty()) {
        Text += (Text.empty() ? "" : ", ") + Named("тампер", Tampers);
    }
    return Text;
}
