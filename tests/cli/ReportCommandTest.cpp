// detector-setup-cli report FILE [--csv], run as a script runs it.
#include "tests/support/CsvRows.h"
#include "tests/support/TChildProcess.h"
#include "tests/support/TTempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

// Runs the command line program as a child process on small report files and checks its exit
// status, standard output and standard error together. A test writes its records into a temporary
// folder, starts TCli with the arguments, waits for the exit and then compares the text. CSV
// output goes through ParseCsv first, so that rows are compared by their values and not by how
// they were quoted. The expected status is 0 for a report read whole, 1 when lines were left out
// and 2 when the file or the arguments cannot be used.
class TCli : public TChildProcess {
public:
    explicit TCli(std::vector<std::string> Arguments)
        : TChildProcess(DETECTOR_SETUP_CLI_PATH, std::move(Arguments), TOutput::Pipe,
                        TOutput::Pipe) {}
};

// CSV read back as a spreadsheet reads it; it must be whole.
std::vector<Strings> ParseCsv(const std::string& Text) {
    const std::optional<TCsvRows> Rows = CsvRows(Text);
    EXPECT_TRUE(Rows.has_value()) << "no whole CSV: a quote left open, or no last line end";
    return Rows.value_or(TCsvRows{});
}

const char* const Ok =
    R"({"time":"2026-05-04T09:15:02+03:00","port":"COM5","firmware":"TQH3.001.007","result":"ok","loop":"no","tamper":"-"})";
// In this raw string \" and \n are JSON escapes: the record takes one line of the file, while its
// decoded reason holds real quotes and a real line end.
const char* const Failed =
    R"({"time":"2026-05-04T09:16:40+03:00","port":"COM5","firmware":"TQH3.001.007","result":"failed","loop":"?","tamper":"-","reason":"прибор не ответил, \"+ms\" без ответа\nдважды"})";
const char* const Refused =
    R"({"time":"2026-05-04T09:18:00+03:00","port":"/dev/ttyUSB0","firmware":"TPB3.005.011","result":"refused","loop":"-","tamper":"-","reason":"версия прибора не поддерживается"})";

// CSV keeps the report's own values ("ok", "no", the whole time), which a
// spreadsheet or a script reads, not the table's Russian.
TEST(ReportCommand, csvHasAHeaderAndOneRowPerRecord) {
    TTempDir Dir("report-cli");
    const std::string Path =
        Dir.Write("box.jsonl", std::string(Ok) + "\n" + Failed + "\n" + Refused + "\n" + Ok + "\n");
    TCli Cli({"report", Path, "--csv"});
    ASSERT_EQ(Cli.WaitExit(), 0) << Cli.Errors();
    EXPECT_EQ(Cli.Errors(), "");
    const std::vector<Strings> Rows = ParseCsv(Cli.Output());
    // The header and four records. The line end inside the second record's reason must not count
    // as a row, which a plain count of lines would get wrong.
    ASSERT_EQ(Rows.size(), 5u) << Cli.Output();
    // The records' port is not among the columns.
    EXPECT_EQ(Rows[0],
              (Strings{"number", "time", "firmware", "loop", "tamper", "result", "reason"}));
    // This record has no reason key, which gives an empty field and not a shorter row.
    EXPECT_EQ(Rows[1],
              (Strings{"1", "2026-05-04T09:15:02+03:00", "TQH3.001.007", "no", "-", "ok", ""}));
    EXPECT_EQ(Rows[2], (Strings{"2", "2026-05-04T09:16:40+03:00", "TQH3.001.007", "?", "-",
                                "failed", "прибор не ответил, \"+ms\" без ответа\nдважды"}));
    EXPECT_EQ(Rows[3][5], "refused");
    EXPECT_EQ(Rows[3][6], "версия прибора не поддерживается");
    // The fourth record repeats the first and still gets a row and a number of its own.
    EXPECT_EQ(Rows[4][0], "4");
    // Only the fields that need it are quoted.
    EXPECT_NE(Cli.Output().find("\n1,2026-05-04T09:15:02+03:00,TQH3.001.007,no,-,ok,\n"),
              std::string::npos);
}

// The window's table: its headings and Russian cells, the times dated
// when the records span days, columns aligned as a terminal shows wide
// characters, a line end in a reason kept on the row, then the totals and
// what the marks mean.
TEST(ReportCommand, textShowsTheWindowsTableAndItsTotals) {
    const std::string Legend = "НЗ — нормально замкнутый; НР — нормально разомкнутый; прочерк (—) "
                               "— прошивка не позволяет менять этот режим; знак «?» — режим "
                               "прочитать не удалось.\n";
    const struct {
        std::string Report;
        std::string Shown;
    } Cases[] = {
        {std::string(Ok) + "\n" + Failed + "\n" + Refused + "\n",
         "Дата: 04.05.2026\n"
         "№  Время     Прошивка      Шлейф  Тампер  Результат  Причина\n"
         "1  09:15:02  TQH3.001.007  НР     —       настроен\n"
         "2  09:16:40  TQH3.001.007  ?      —       ошибка     прибор не ответил, \"+ms\" без "
         "ответа дважды\n"
         "3  09:18:00  TPB3.005.011  —      —       отказано   версия прибора не поддерживается\n"
         "Итого: настроено 1, с ошибкой 1, отказано 1\n" +
             Legend},
        {R"({"time":"2026-05-04T23:59:58+03:00","firmware":"探测器","result":"ok","loop":"nc","tamper":"no"})"
         "\n"
         R"({"time":"2026-05-05T00:00:10+03:00","firmware":"TQH3","result":"failed","loop":"?","tamper":"-","reason":"нет"})"
         "\n",
         "Дата: 04.05.2026 – 05.05.2026\n"
         "№  Время                Прошивка  Шлейф  Тампер  Результат  Причина\n"
         "1  04.05.2026 23:59:58  探测器    НЗ     НР      настроен\n"
         "2  05.05.2026 00:00:10  TQH3      ?      —       ошибка     нет\n"
         "Итого: настроено 1, с ошибкой 1, отказано 0\n" +
             Legend},
        {"", "№  Время  Прошивка  Шлейф  Тампер  Результат  Причина\n"
             "Итого: настроено 0, с ошибкой 0, отказано 0\n" +
                 Legend},
    };
    TTempDir Dir("report-cli");
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Report);
        TCli Cli({"report", Dir.Write("box.jsonl", C.Report)});
        ASSERT_EQ(Cli.WaitExit(), 0) << Cli.Errors();
        EXPECT_EQ(Cli.Output(), C.Shown);
    }
}

// A line that is not JSON is named on stderr by its number and left out;
// every record after it is still shown, and the status says a line was bad.
TEST(ReportCommand, badLinesAreNamedByNumberAndTheRestIsShown) {
    TTempDir Dir("report-cli");
    const std::string Path = Dir.Write("box.jsonl", std::string(Ok) + "\n{\"time\":\"2026-05\n" +
                                                        Failed + "\nnot json\n[]\n" + Ok + "\n");
    for (const bool Csv : {true, false}) {
        SCOPED_TRACE(Csv ? "csv" : "text");
        TCli Cli(Csv ? Strings{"report", Path, "--csv"} : Strings{"report", Path});
        EXPECT_EQ(Cli.WaitExit(), 1);
        // The numbers count lines of the file, bad ones included, and the messages are the same
        // for both formats.
        EXPECT_EQ(Cli.Errors(), Path + ", строка 2: не JSON, пропущена\n" + Path +
                                    ", строка 4: не JSON, пропущена\n" + Path +
                                    ", строка 5: не запись отчёта, пропущена\n");
        if (Csv) {
            // The header and the three good records.
            EXPECT_EQ(ParseCsv(Cli.Output()).size(), 4u) << Cli.Output();
        } else {
            EXPECT_NE(Cli.Output().find("\nИтого: настроено 2, с ошибкой 1, отказано 0\n"),
                      std::string::npos)
                << Cli.Output();
        }
    }
}

TEST(ReportCommand, aMissingFileOrAMisusedOptionIsStatusTwo) {
    TTempDir Dir("report-cli");
    const std::string Path = Dir.Write("box.jsonl", std::string(Ok) + "\n");
    const struct {
        Strings Arguments;
        const char* Error; // the start of stderr
    } Cases[] = {
        {{"report", (Dir.Path() / "missing.jsonl").string()}, "Не удалось прочитать файл отчёта "},
        {{"report"}, "Укажите один файл отчёта (см. detector-setup-cli --help)\n"},
        {{"report", Path, Path}, "Укажите один файл отчёта (см. detector-setup-cli --help)\n"},
        {{"report", Path, "--csv", "--csv"},
         "Параметр --csv указан дважды (см. detector-setup-cli --help)\n"},
        {{"report", Path, "--json"}, "--json относится к командам"},
        {{"ports", "--csv"}, "--csv относится к команде report (см. detector-setup-cli --help)\n"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Arguments.back());
        TCli Cli(C.Arguments);
        EXPECT_EQ(Cli.WaitExit(), 2);
        EXPECT_EQ(Cli.Errors().rfind(C.Error, 0), 0u) << Cli.Errors();
        EXPECT_EQ(Cli.Output(), "");
    }
}

// What a detector sent may be made to look like a formula (its firmware is
// whatever its "+v" reply said): no cell a spreadsheet would run is written
// as it is; the report's own "-" stays. A quote without a comma is quoted
// too.
TEST(ReportCommand, csvCellsThatASpreadsheetWouldRunAreWrittenAsText) {
    const struct {
        std::string Firmware; // as JSON
        std::string Cell;     // as the CSV's reader gets it
        std::string Written;  // as written, where it matters
    } Cases[] = {
        {R"(=HYPERLINK(\"http://x.example\";\"Click\"))",
         "'=HYPERLINK(\"http://x.example\";\"Click\")",
         "\"'=HYPERLINK(\"\"http://x.example\"\";\"\"Click\"\")\""},
        {"+7(999)", "'+7(999)", ",'+7(999),"},
        {"-2+3", "'-2+3", ",'-2+3,"},
        {"@SUM(A1)", "'@SUM(A1)", ",'@SUM(A1),"},
        {R"(\t=1)", "'\t=1", ""},
        // A carriage return is no text for a terminal or a cell: it goes.
        {R"(\r=1)", "\xEF\xBF\xBD=1", ""},
        {"-", "-", ",-,"},
        {"TQH3.001.007", "TQH3.001.007", ",TQH3.001.007,"},
        {R"(a \"b\")", "a \"b\"", ",\"a \"\"b\"\"\","},
    };
    TTempDir Dir("report-cli");
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Firmware);
        TCli Cli({"report",
                  Dir.Write("box.jsonl", "{\"firmware\":\"" + C.Firmware +
                                             "\",\"result\":\"refused\",\"loop\":\"-\"}\n"),
                  "--csv"});
        ASSERT_EQ(Cli.WaitExit(), 0) << Cli.Errors();
        const std::vector<Strings> Rows = ParseCsv(Cli.Output());
        ASSERT_EQ(Rows.size(), 2u) << Cli.Output();
        EXPECT_EQ(Rows[1][2], C.Cell);
        EXPECT_EQ(Rows[1][3], "-");
        EXPECT_NE(Cli.Output().find(C.Written), std::string::npos) << Cli.Output();
    }
}

// Only a regular file is read: a device, a pipe (never waited on) or a
// folder is a clear error. A line longer than a record can be is left out
// unread, and the lines around it are read.
TEST(ReportCommand, onlyARegularFileIsReadAndAnOverlongLineIsLeftOut) {
    TTempDir Dir("report-cli");
    const std::string Fifo = (Dir.Path() / "fifo").string();
    ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
    for (const auto& [Path, Why] :
         {std::pair<std::string, std::string>{"/dev/zero", "это не обычный файл"},
          {Fifo, "это не обычный файл"},
          {Dir.Path().string(), "это папка"}}) {
        SCOPED_TRACE(Path);
        TCli Cli({"report", Path});
        EXPECT_EQ(Cli.WaitExit(), 2);
        EXPECT_EQ(Cli.Errors(), "Не удалось прочитать файл отчёта " + Path + ": " + Why + "\n");
        EXPECT_EQ(Cli.Output(), "");
    }
    const std::string Path =
        Dir.Write("box.jsonl", std::string(Ok) + "\n{\"result\":\"ok\",\"reason\":\"" +
                                   std::string(70 * 1024, 'x') + "\"}\n" + Refused + "\n");
    TCli Cli({"report", Path, "--csv"});
    EXPECT_EQ(Cli.WaitExit(), 1);
    EXPECT_EQ(Cli.Errors(),
              Path + ", строка 2: строка длиннее 64 КиБ, не запись отчёта, пропущена\n");
    EXPECT_EQ(ParseCsv(Cli.Output()).size(), 3u);
}

// report --pdf: the series window's PDF of any report file, its heading
// given on the command line; a PDF that cannot be written is an error that
// leaves no file; the options go only with it.
TEST(ReportCommand, pdfHoldsTheHeadingAndEveryRecord) {
#ifndef DS_CLI_WRITES_PDF
    GTEST_SKIP() << "built without Qt: report --pdf says it cannot";
#endif
    TTempDir Dir("report-cli");
    const std::string Path =
        Dir.Write("box.jsonl", std::string(Ok) + "\n" + Failed + "\n" + Refused + "\n");
    const std::string Pdf = (Dir.Path() / "box.pdf").string();

    const std::string Nowhere = (Dir.Path() / "no" / "box.pdf").string();
    TCli Failing({"report", Path, "--pdf", Nowhere});
    EXPECT_EQ(Failing.WaitExit(30000ms), 1);
    EXPECT_EQ(Failing.Errors(),
              "Не удалось сохранить отчёт в файл " + Nowhere + ": нет такого файла или папки\n");
    EXPECT_FALSE(std::filesystem::exists(Dir.Path() / "no"));

    for (const Strings& Arguments :
         {Strings{"report", Path, "--pdf", Pdf, "--csv"}, Strings{"report", Path, "--site", "x"},
          Strings{"report", Path, "--pdf", ""}, Strings{"ports", "--pdf", Pdf},
          Strings{"report", Path, "--pdf", Pdf, "--installer", "a", "--installer", "b"}}) {
        SCOPED_TRACE(testing::PrintToString(Arguments));
        TCli Misused(Arguments);
        EXPECT_EQ(Misused.WaitExit(), 2);
        EXPECT_NE(Misused.Errors(), "");
    }
    EXPECT_FALSE(std::filesystem::exists(Pdf));

    TCli Cli({"report", Path, "--pdf", Pdf, "--site", "Склад № 3", "--customer=АО «Охрана»",
              "--installer", "Петров П. П."});
    ASSERT_EQ(Cli.WaitExit(30000ms), 0) << Cli.Errors();
    EXPECT_EQ(Cli.Output(), "Отчёт сохранён в файл " + Pdf + "\n");
    EXPECT_EQ(Cli.Errors(), "");
    TChildProcess Reader("/bin/sh",
                         {"-c",
                          "command -v pdftotext >/dev/null || exit 127; "
                          "exec pdftotext -layout \"$0\" -",
                          Pdf},
                         TChildProcess::TOutput::Pipe, TChildProcess::TOutput::Pipe);
    const int Read = Reader.WaitExit();
    if (Read == 127) {
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed to read the PDF back";
    }
    ASSERT_EQ(Read, 0) << Reader.Errors();
    std::string Text;
    for (const char C : Reader.Output()) {
        // Spaces made single, as the layout spreads them.
        if (C != ' ' || Text.empty() || Text.back() != ' ') {
            Text += C;
        }
    }
    for (const char* Line :
         {"Отчёт о настройке датчиков\n", "Объект: Склад № 3\n", "Заказчик: АО «Охрана»\n",
          "Монтажник: Петров П. П.\n", "Дата: 04.05.2026\n",
          "Заданные режимы: в отчёте не записаны\n", "1 09:15:02 TQH3.001.007 НР — настроен\n",
          "3 09:18:00 TPB3.005.011 — — отказано версия прибора не поддерживается\n",
          "Итого: настроено 1, с ошибкой 1, отказано 1\n", "файл отчёта: box.jsonl",
          "Страница 1 из 1\n"}) {
        EXPECT_NE(Text.find(Line), std::string::npos) << "no " << Line << " in\n" << Text;
    }
}

// A report of any size is shown in the room of a line or two: here 200 000
// records (kept, they would take far more than the address space given),
// as the table and as CSV.
TEST(ReportCommand, aLargeReportIsShownInLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit";
#endif
    TTempDir Dir("report-cli");
    std::string Lines;
    for (int I = 0; I < 2000; ++I) {
        Lines += std::string(Failed) + "\n";
    }
    const std::string Path = (Dir.Path() / "big.jsonl").string();
    {
        std::ofstream Out(Path, std::ios::binary);
        for (int I = 0; I < 100; ++I) {
            Out << Lines;
        }
    }
    for (const bool Csv : {false, true}) {
        SCOPED_TRACE(Csv ? "csv" : "text");
        const std::string Shown = (Dir.Path() / "shown").string();
        Strings Arguments = {"-c", "ulimit -v 60000 && exec \"$0\" \"$@\" >'" + Shown + "'",
                             DETECTOR_SETUP_CLI_PATH, "report", Path};
        if (Csv) {
            Arguments.push_back("--csv");
        }
        TChildProcess Cli("/bin/sh", Arguments, TChildProcess::TOutput::Pipe,
                          TChildProcess::TOutput::Pipe);
        EXPECT_EQ(Cli.WaitExit(60s), 0) << Cli.Errors();
        std::ifstream In(Shown, std::ios::binary);
        const std::string Out((std::istreambuf_iterator<char>(In)),
                              std::istreambuf_iterator<char>());
        EXPECT_EQ(std::count(Out.begin(), Out.end(), '\n'), Csv ? 1 + 200000 * 2 : 200000 + 4);
        EXPECT_NE(Out.find(Csv ? "\n200000,2026-05-04T09:16:40+03:00,"
                               : "\nИтого: настроено 0, с ошибкой 200000, отказано 0\n"),
                  std::string::npos);
    }
}

} // namespace
