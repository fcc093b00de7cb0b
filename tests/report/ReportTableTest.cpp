// A report read back as a table: what the report wrote comes back field for
// field, and a line that is no record is left out by its number without
// losing the rest.
#include "report/TReportTable.h"
#include "report/TSetupReport.h"
#include "tests/support/TTempDir.h"

#include <gtest/gtest.h>

#include "tests/support/InChild.h"

#include <fstream>
#include <sstream>

#include <sys/resource.h>
#include <unistd.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitizer = true;
#else
constexpr bool AddressSanitizer = false;
#endif

TSetupRecord Record(const std::string& Firmware, TSetupResult Result,
                    const std::string& Reason = "") {
    return {"2026-05-04T09:15:02+03:00",
            "/dev/ttyUSB0",
            Firmware,
            Result,
            TRecordedMode::NormallyClosed,
            TRecordedMode::NotAllowed,
            Reason};
}

TReportTable Read(const std::string& Text) {
    TReportTable Table;
    std::istringstream In(Text);
    Table.Read(In);
    return Table;
}

TEST(ReportTableTest, readsBackWhatTheReportWroteWithItsTotals) {
    TTempDir Dir("report-table");
    const std::string Path = (Dir.Path() / "box.jsonl").string();
    {
        TSetupReport Report;
        std::string Error;
        ASSERT_TRUE(Report.Open(Path, Error)) << Error;
        ASSERT_TRUE(Report.Append(Record("TQH3.001.007", TSetupResult::Ok)));
        ASSERT_TRUE(Report.Append(Record("", TSetupResult::Failed, "нет ответа")));
        ASSERT_TRUE(Report.Append(
            Record("TPB3.005.011", TSetupResult::Refused, "прибор не поддерживается")));
        ASSERT_TRUE(Report.Append(Record("TQH3.001.007", TSetupResult::Ok)));
    }
    TReportTable Table;
    std::string Error;
    ASSERT_TRUE(ReadReportFile(Path, Table, Error)) << Error;
    EXPECT_TRUE(Table.BadLines().empty());
    ASSERT_EQ(Table.Rows().size(), 4u);
    const TReportRow& Failed = Table.Rows()[1];
    EXPECT_EQ(Failed.Number, 2);
    EXPECT_EQ(Failed.Line, 2);
    EXPECT_EQ(Failed.Time, "2026-05-04T09:15:02+03:00");
    EXPECT_EQ(Failed.Port, "/dev/ttyUSB0");
    EXPECT_EQ(Failed.Firmware, "");
    EXPECT_EQ(Failed.Loop, "nc");
    EXPECT_EQ(Failed.Tamper, "-");
    EXPECT_EQ(Failed.Result, "failed");
    EXPECT_EQ(Failed.Reason, "нет ответа");
    EXPECT_EQ(Table.Rows()[2].Reason, "прибор не поддерживается");
    EXPECT_EQ(Table.Totals().Records, 4);
    EXPECT_EQ(Table.Totals().Set, 2);
    EXPECT_EQ(Table.Totals().Failed, 1);
    EXPECT_EQ(Table.Totals().Refused, 1);

    // The window adds each record as the report gets it, in the same form.
    TReportTable Live;
    EXPECT_TRUE(Live.AddRecord(SetupRecordJson(Record("TQH3.001.007", TSetupResult::Ok))));
    ASSERT_EQ(Live.Rows().size(), 1u);
    EXPECT_EQ(Live.Rows()[0].Number, 1);
    EXPECT_EQ(Live.Rows()[0].Line, 0);
    EXPECT_EQ(Live.Rows()[0].Firmware, "TQH3.001.007");
}

// Lines that are no record, among good ones: each is named by its line,
// and every record around it is still read, numbered without gaps.
TEST(ReportTableTest, badLinesAreLeftOutByNumberAndTheRestIsRead) {
    const std::string Ok =
        R"({"time":"t","port":"COM5","firmware":"TQH3.001.007","result":"ok","loop":"no","tamper":"-"})";
    const TReportTable Table = Read("\xEF\xBB\xBF" + Ok + "\r\n" // an editor's mark and line end
                                    + "{\"time\":\"t\",\"res\n"  // cut short by a power failure
                                    + "\n"                       // blank: no fault
                                    + Ok + "\n"                  //
                                    + "[1,2,3]\n"                // JSON, but no record
                                    + "{\"port\":\"COM5\"}\n"    // an object without a result
                                    + "\xff\xfe garbage\n"       //
                                    + R"({"result":"failed","reason":"нет \"ответа\"","loop":7})" +
                                    "\n" + Ok); // the last line without its end
    ASSERT_EQ(Table.BadLines().size(), 4u);
    const struct {
        int Line;
        const char* Why;
    } Bad[] = {{2, "не JSON"}, {5, "не запись отчёта"}, {6, "не запись отчёта"}, {7, "не JSON"}};
    for (std::size_t I = 0; I < std::size(Bad); ++I) {
        EXPECT_EQ(Table.BadLines()[I].Line, Bad[I].Line);
        EXPECT_EQ(Table.BadLines()[I].Why, Bad[I].Why);
    }
    ASSERT_EQ(Table.Rows().size(), 4u);
    const int Lines[] = {1, 4, 8, 9};
    for (std::size_t I = 0; I < 4; ++I) {
        EXPECT_EQ(Table.Rows()[I].Number, static_cast<int>(I) + 1);
        EXPECT_EQ(Table.Rows()[I].Line, Lines[I]);
    }
    EXPECT_EQ(Table.Rows()[0].Firmware, "TQH3.001.007");
    EXPECT_EQ(Table.Rows()[2].Reason, "нет \"ответа\"");
    EXPECT_EQ(Table.Rows()[2].Loop, "7"); // a hand-edited number, shown as it is
    EXPECT_EQ(Table.Rows()[2].Firmware, "");
    EXPECT_EQ(Table.Totals().Records, 4);
    EXPECT_EQ(Table.Totals().Set, 3);
    EXPECT_EQ(Table.Totals().Failed, 1);
}

TEST(ReportTableTest, aResultThisProgramDoesNotWriteCountsAsFailed) {
    const TReportTable Table = Read("{\"result\":\"maybe\"}\n{\"result\":\"refused\"}\n");
    EXPECT_EQ(Table.Totals().Records, 2);
    EXPECT_EQ(Table.Totals().Failed, 1);
    EXPECT_EQ(Table.Totals().Refused, 1);
    EXPECT_EQ(Table.Totals().Set, 0);
}

TEST(ReportTableTest, aFileThatCannotBeReadSaysWhy) {
    TTempDir Dir("report-table");
    TReportTable Table;
    std::string Error;
    EXPECT_FALSE(ReadReportFile((Dir.Path() / "missing.jsonl").string(), Table, Error));
    EXPECT_FALSE(Error.empty());
    Error.clear();
    EXPECT_FALSE(ReadReportFile(Dir.Path().string(), Table, Error));
    EXPECT_EQ(Error, "это папка");
}

// However large the report, and however long its lines, reading it takes
// the room of a line or two: here a file of 256 MiB with no line end at all,
// and one of half a million short lines that are no records (kept, they
// would take some 20 MiB), each read in a child whose peak memory is looked
// at (not under AddressSanitizer, which keeps what was freed a while).
TEST(ReportTableTest, aHugeReportIsReadInTheRoomOfALine) {
    TTempDir Dir("report-table");
    const std::string Zeros = (Dir.Path() / "zeros.jsonl").string();
    { std::ofstream Create(Zeros, std::ios::binary); }
    ASSERT_EQ(truncate(Zeros.c_str(), 256 << 20), 0); // sparse: costs no disk
    const std::string Short = (Dir.Path() / "short.jsonl").string();
    {
        std::ofstream Out(Short, std::ios::binary);
        std::string Block;
        for (int I = 0; I < (1 << 19); ++I) {
            Block += "x\n";
        }
        Out << Block;
    }
    for (const std::string& Path : {Zeros, Short}) {
        SCOPED_TRACE(Path);
        const int Status = InChild([&] {
            rusage Before{};
            getrusage(RUSAGE_SELF, &Before);
            TReportTable Table;
            std::string Error;
            if (!ReadReportFile(Path, Table, Error)) {
                return 10;
            }
            rusage After{};
            getrusage(RUSAGE_SELF, &After);
            // ru_maxrss is in KiB.
            if (!AddressSanitizer && After.ru_maxrss - Before.ru_maxrss > 16 * 1024) {
                return 11;
            }
            return Table.Rows().empty() && Table.BadLineCount() > 0 ? 0 : 12;
        });
        EXPECT_EQ(Status, 0);
    }
}

} // namespace
