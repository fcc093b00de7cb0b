// The report's table as people read it: each value the report writes in the
// window's Russian, what a hand-edited file holds as it is, the times dated
// only when the records span days, and the totals.
#include "report/ReportTableText.h"
#include "report/TSetupReport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

TReportTable Read(const std::string& Text) {
    TReportTable Table;
    std::istringstream In(Text);
    Table.Read(In);
    return Table;
}

TEST(ReportTableText, eachFieldIsShownInTheWindowsWording) {
    const struct {
        const char* Line;
        bool WithDate;
        Strings Cells;
    } Cases[] = {
        {R"({"time":"2026-05-04T09:15:02+03:00","firmware":"TQH3.001.007","result":"ok","loop":"no","tamper":"-"})",
         false,
         {"1", "09:15:02", "TQH3.001.007", "НР", "—", "настроен", ""}},
        {R"({"time":"2026-05-04T09:15:02.250Z","firmware":"TQH3.001.006","result":"failed","loop":"nc","tamper":"?","reason":"ошибка записи в прибор"})",
         true,
         {"1", "04.05.2026 09:15:02", "TQH3.001.006", "НЗ", "?", "ошибка",
          "ошибка записи в прибор"}},
        // A detector that never named itself.
        {R"({"time":"2026-05-04T09:15:02+03:00","result":"refused","loop":"-","tamper":"-","reason":"нет ответа"})",
         false,
         {"1", "09:15:02", "?", "—", "—", "отказано", "нет ответа"}},
        // A hand-edited line: what this program does not write, as it is;
        // a mode left out is not known.
        {R"({"time":"вчера","firmware":"X","result":"maybe","loop":"7"})",
         true,
         {"1", "вчера", "X", "7", "?", "maybe", ""}},
        {R"({"time":"2026-05-04 09:15","result":"ok","loop":"nc","tamper":"no"})",
         true,
         {"1", "2026-05-04 09:15", "?", "НЗ", "НР", "настроен", ""}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Line);
        const TReportTable Table = Read(C.Line);
        ASSERT_EQ(Table.Rows().size(), 1u);
        const Strings Cells = ReportRowCells(Table.Rows()[0], C.WithDate);
        EXPECT_EQ(Cells, C.Cells);
        EXPECT_EQ(Cells.size(), ReportColumnTitles().size());
    }
    EXPECT_EQ(ReportColumnTitles(),
              (Strings{"№", "Время", "Прошивка", "Шлейф", "Тампер", "Результат", "Причина"}));
}

// The window adds each record as the report writes it and shows the same
// cells the command line shows for the file.
TEST(ReportTableText, aRecordAddedLiveIsShownAsReadBack) {
    const TSetupRecord Record{
        "2026-05-04T23:59:58+03:00", "/dev/ttyUSB0",         "TQH3.001.007",
        TSetupResult::Failed,        TRecordedMode::Unknown, TRecordedMode::NotAllowed,
        "прибор не ответил"};
    TReportTable Live;
    ASSERT_TRUE(Live.AddRecord(SetupRecordJson(Record)));
    const TReportTable FromFile = Read(SetupRecordJson(Record).dump() + "\n");
    ASSERT_EQ(Live.Rows().size(), 1u);
    ASSERT_EQ(FromFile.Rows().size(), 1u);
    EXPECT_EQ(ReportRowCells(Live.Rows()[0], false), ReportRowCells(FromFile.Rows()[0], false));
    EXPECT_EQ(ReportRowCells(Live.Rows()[0], false),
              (Strings{"1", "23:59:58", "TQH3.001.007", "?", "—", "ошибка", "прибор не ответил"}));
}

TEST(ReportTableText, timesAreDatedOnlyWhenTheRecordsSpanDays) {
    const std::string May4 = R"({"time":"2026-05-04T23:59:58+03:00","result":"ok"})";
    const std::string May5 = R"({"time":"2026-05-05T00:00:03+03:00","result":"ok"})";
    const std::string May6 = R"({"time":"2026-05-06T08:00:00+03:00","result":"ok"})";
    const std::string Undated = R"({"time":"утром","result":"ok"})";
    const struct {
        std::string Lines;
        bool Spans;
        const char* Days;
    } Cases[] = {
        {"", false, ""},
        {Undated, false, ""},
        {May4, false, "04.05.2026"},
        {May4 + "\n" + Undated + "\n" + May4, false, "04.05.2026"},
        {May4 + "\n" + May5, true, "04.05.2026 – 05.05.2026"},
        // The first and the last day, whatever the order of the lines.
        {May5 + "\n" + May6 + "\n" + May4, true, "04.05.2026 – 06.05.2026"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Lines);
        const TReportTable Table = Read(C.Lines);
        EXPECT_EQ(ReportSpansDays(Table), C.Spans);
        EXPECT_EQ(ReportDaysText(Table), C.Days);
    }
}

TEST(ReportTableText, theTotalsCountEveryResult) {
    const TReportTable Table = Read(R"({"result":"ok"})"
                                    "\n"
                                    R"({"result":"ok"})"
                                    "\n"
                                    R"({"result":"failed"})"
                                    "\n"
                                    R"({"result":"maybe"})"
                                    "\n"
                                    R"({"result":"refused"})");
    EXPECT_EQ(ReportTotalsText(Table.Totals()), "Итого: настроено 2, с ошибкой 2, отказано 1");
    EXPECT_EQ(ReportTotalsText({}), "Итого: настроено 0, с ошибкой 0, отказано 0");
}

// The modes a series asked for go with each of its records and come back as
// the PDF names them; a report whose series asked different things names
// each, and one that never said (written before it did) names none.
TEST(ReportTableText, theModesAskedForComeBackFromTheRecords) {
    TSetupRecord Record{"2026-05-04T09:15:02+03:00",
                        "COM5",
                        "TQH3.001.007",
                        TSetupResult::Ok,
                        TRecordedMode::NormallyOpen,
                        TRecordedMode::NotAllowed,
                        ""};
    const auto Line = [&](const TSetupRequest& Asked) {
        return SetupRecordJson(Record, Asked).dump() + "\n";
    };
    const TSetupRequest LoopOpen{TContactMode::NormallyOpen, std::nullopt};
    const TSetupRequest Both{TContactMode::NormallyClosed, TContactMode::NormallyOpen};
    EXPECT_EQ(SetupRecordJson(Record, LoopOpen).dump(),
              R"({"time":"2026-05-04T09:15:02+03:00","port":"COM5","firmware":"TQH3.001.007",)"
              R"("result":"ok","loop":"no","tamper":"-","asked_loop":"no"})");
    EXPECT_EQ(ReportAskedModesText(Read(Line(LoopOpen) + Line(LoopOpen))),
              "шлейф — нормально разомкнутый");
    EXPECT_EQ(ReportAskedModesText(Read(Line(LoopOpen) + Line(Both))),
              "шлейф — нормально разомкнутый или нормально замкнутый, тампер — нормально "
              "разомкнутый");
    EXPECT_EQ(ReportAskedModesText(Read(Line({}))), "");
}

} // namespace
