// The JSON Lines report of a setup.
#include "report/JsonLine.h"
#include "report/TSetupReport.h"
#include "tests/support/FileLines.h"
#include "tests/support/InChild.h"
#include "tests/support/TTempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TSetupRecord Record(const std::string& Firmware, TSetupResult Result) {
    return {"2026-05-04T09:15:02+03:00", "COM5", Firmware, Result, TRecordedMode::NormallyOpen,
            TRecordedMode::NotAllowed,   ""};
}

// Each result and each mode is written as the report has always named it.
TEST(SetupReportTest, resultsAndModesKeepTheirNamesInTheLine) {
    const struct {
        TSetupResult Result;
        TRecordedMode Loop;
        TRecordedMode Tamper;
        const char* Reason;
        const char* Line;
    } Cases[] = {
        {TSetupResult::Ok, TRecordedMode::NormallyClosed, TRecordedMode::NormallyOpen, "",
         R"("result":"ok","loop":"nc","tamper":"no"})"},
        {TSetupResult::Failed, TRecordedMode::Unknown, TRecordedMode::NotAllowed,
         "прибор не подтвердил настройку",
         R"("result":"failed","loop":"?","tamper":"-","reason":"прибор не подтвердил настройку"})"},
        {TSetupResult::Refused, TRecordedMode::NotAllowed, TRecordedMode::Unknown,
         "версия прибора не поддерживается",
         R"("result":"refused","loop":"-","tamper":"?","reason":"версия прибора не поддерживается"})"},
    };
    for (const auto& C : Cases) {
        TSetupRecord R = Record("TQH3.001.007", C.Result);
        R.Loop = C.Loop;
        R.Tamper = C.Tamper;
        R.Reason = C.Reason;
        TTempDir Dir("report");
        const std::string Path = Dir.Path().string() + "/box.jsonl";
        TSetupReport Report;
        std::string Error;
        ASSERT_TRUE(Report.Open(Path, Error)) << Error;
        ASSERT_TRUE(Report.Append(R));
        const std::vector<std::string> Written = FileLines(Path);
        ASSERT_EQ(Written.size(), 1u);
        EXPECT_EQ(Written[0], std::string(R"({"time":"2026-05-04T09:15:02+03:00","port":"COM5",)"
                                          R"("firmware":"TQH3.001.007",)") +
                                  C.Line);
    }
}

TEST(SetupReportTest, eachRecordIsOneLineOnDiskAtOnceAndEarlierLinesStay) {
    TTempDir Dir("report");
    const std::string Path = Dir.Write("box.jsonl", "{\"earlier\":1}\n");
    TSetupReport Report;
    std::string Error;
    ASSERT_TRUE(Report.Open(Path, Error)) << Error;

    ASSERT_TRUE(Report.Append(Record("TQH3.001.007", TSetupResult::Ok)));
    // Read while the report is still open: the line is already there.
    std::vector<std::string> Written = FileLines(Path);
    ASSERT_EQ(Written.size(), 2u);
    EXPECT_EQ(Written[0], "{\"earlier\":1}");
    EXPECT_EQ(Written[1], "{\"time\":\"2026-05-04T09:15:02+03:00\",\"port\":\"COM5\","
                          "\"firmware\":\"TQH3.001.007\",\"result\":\"ok\",\"loop\":\"no\","
                          "\"tamper\":\"-\"}");

    TSetupRecord Refused = Record("TPB3.005.011", TSetupResult::Refused);
    Refused.Reason = "версия прибора не поддерживается";
    ASSERT_TRUE(Report.Append(Refused));
    Written = FileLines(Path);
    ASSERT_EQ(Written.size(), 3u);
    const nlohmann::ordered_json Last = nlohmann::ordered_json::parse(Written[2]);
    EXPECT_EQ(Last["result"], "refused");
    EXPECT_EQ(Last["reason"], "версия прибора не поддерживается");
}

// A report whose last line lost its line end (a power failure mid-write, an
// editor that saves without one, another program appending by hand while
// this one has the report open) still gets each new record on a line of
// its own; a well-ended or empty report gets no blank line.
TEST(SetupReportTest, aLastLineWithoutItsEndIsEndedBeforeTheNextRecord) {
    for (const bool Meanwhile : {false, true}) {
        for (const std::string Before : {"", "{\"earlier\":1}", "{\"earlier\":1}\n", "{\"cut\":"}) {
            SCOPED_TRACE(Before + (Meanwhile ? " (written while open)" : ""));
            TTempDir Dir("report");
            const std::string Path = Dir.Write("box.jsonl", Meanwhile ? "" : Before);
            TSetupReport Report;
            std::string Error;
            ASSERT_TRUE(Report.Open(Path, Error)) << Error;
            if (Meanwhile) {
                std::ofstream(Path, std::ios::binary | std::ios::app) << Before;
            }
            ASSERT_TRUE(Report.Append(Record("TQH3.001.007", TSetupResult::Ok)));
            const std::vector<std::string> Written = FileLines(Path);
            ASSERT_EQ(Written.size(), Before.empty() ? 1u : 2u);
            if (!Before.empty()) {
                EXPECT_EQ(Written[0] + "\n", Before.back() == '\n' ? Before : Before + "\n");
            }
            EXPECT_EQ(nlohmann::ordered_json::parse(Written.back())["result"], "ok");
        }
    }
}

// A report that may be written but not read is appended to all the same
// (its last line is then not checked).
TEST(SetupReportTest, aReportThatCannotBeReadIsStillAppendedTo) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    TTempDir Dir("report");
    const std::string Path = Dir.Write("box.jsonl", "{\"earlier\":1}\n");
    ASSERT_EQ(chmod(Path.c_str(), S_IWUSR), 0);
    TSetupReport Report;
    std::string Error;
    ASSERT_TRUE(Report.Open(Path, Error)) << Error;
    EXPECT_TRUE(Report.Append(Record("TQH3.001.007", TSetupResult::Ok)));
    ASSERT_EQ(chmod(Path.c_str(), S_IRUSR | S_IWUSR), 0);
    EXPECT_EQ(FileLines(Path).size(), 2u);
}

TEST(SetupReportTest, whatADetectorSentCannotBreakALine) {
    TTempDir Dir("report");
    const std::string Path = (Dir.Path() / "box.jsonl").string();
    TSetupReport Report;
    std::string Error;
    ASSERT_TRUE(Report.Open(Path, Error)) << Error;
    ASSERT_TRUE(Report.Append(Record("TQH3\r\n\"x\xff\xfe", TSetupResult::Refused)));
    const std::vector<std::string> Written = FileLines(Path);
    ASSERT_EQ(Written.size(), 1u);
    EXPECT_EQ(nlohmann::ordered_json::parse(Written[0])["firmware"],
              "TQH3\r\n\"x\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(SetupReportTest, aFolderAMissingFolderOrNoFileIsRefusedWithAReason) {
    TTempDir Dir("report");
    const std::string Fifo = (Dir.Path() / "fifo").string();
    ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
    for (const std::string& Path :
         {Dir.Path().string(), (Dir.Path() / "missing" / "box.jsonl").string(), Fifo,
          std::string("/dev/full")}) {
        TSetupReport Report;
        std::string Error;
        EXPECT_FALSE(Report.Open(Path, Error)) << Path;
        EXPECT_FALSE(Error.empty());
        EXPECT_FALSE(Report.IsOpen());
        EXPECT_FALSE(Report.Append(Record("TQH3.001.007", TSetupResult::Ok)));
    }
}

// A record the disk takes only in part, as a full disk does: here the file
// size limit (RLIMIT_FSIZE) lets the system write up to the limit and then
// refuse with EFBIG, on a real file. The report is cut back to what it was,
// so every line stays whole, and the next record lands on a line of its own.
TEST(SetupReportTest, aRecordTheDiskTakesOnlyInPartIsTakenBackWhole) {
    for (const std::size_t Size : {std::size_t{50}, std::size_t{20000}}) {
        SCOPED_TRACE(Size);
        TTempDir Dir("report");
        const std::string Before = "{\"earlier\":1}\n";
        const std::string Path = Dir.Write("box.jsonl", Before);
        const int Status = InChild([&] {
            signal(SIGXFSZ, SIG_IGN);
            TSetupReport Report;
            std::string Error;
            if (!Report.Open(Path, Error)) {
                return 10;
            }
            rlimit Limit{};
            getrlimit(RLIMIT_FSIZE, &Limit);
            rlimit Small = Limit;
            Small.rlim_cur = Before.size() + 40;
            setrlimit(RLIMIT_FSIZE, &Small);
            TSetupRecord Long = Record("TQH3.001.007", TSetupResult::Failed);
            Long.Reason = std::string(Size, 'x');
            if (Report.Append(Long)) {
                return 11;
            }
            setrlimit(RLIMIT_FSIZE, &Limit);
            return Report.Append(Record("TQH3.001.010", TSetupResult::Ok)) ? 0 : 12;
        });
        EXPECT_EQ(Status, 0);
        const std::vector<std::string> Written = FileLines(Path);
        ASSERT_EQ(Written.size(), 2u);
        EXPECT_EQ(Written[0] + "\n", Before);
        EXPECT_EQ(nlohmann::ordered_json::parse(Written[1])["firmware"], "TQH3.001.010");
    }
}

// Two series (or more) appending to one report at once: each record is one
// line of its own, however long, never cut into by another's.
TEST(SetupReportTest, reportsAppendedToAtOnceKeepEveryRecordWhole) {
    TTempDir Dir("report");
    const std::string Path = (Dir.Path() / "box.jsonl").string();
    constexpr int Writers = 4;
    constexpr int Records = 100;
    std::vector<pid_t> Children;
    for (int W = 0; W < Writers; ++W) {
        const pid_t Child = fork();
        if (Child == 0) {
            TSetupReport Report;
            std::string Error;
            if (!Report.Open(Path, Error)) {
                _exit(10);
            }
            TSetupRecord Long = Record("TQH3.001.007", TSetupResult::Failed);
            Long.Reason = std::string(10000 + 1000 * W, static_cast<char>('a' + W));
            for (int I = 0; I < Records; ++I) {
                if (!Report.Append(Long)) {
                    _exit(11);
                }
            }
            _exit(0);
        }
        Children.push_back(Child);
    }
    for (const pid_t Child : Children) {
        int Status = 0;
        ASSERT_EQ(waitpid(Child, &Status, 0), Child);
        EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    }
    const std::vector<std::string> Written = FileLines(Path);
    EXPECT_EQ(Written.size(), std::size_t{Writers * Records});
    int Broken = 0;
    for (const std::string& Line : Written) {
        const auto Json = nlohmann::ordered_json::parse(Line, nullptr, false);
        const bool Whole = !Json.is_discarded() && Json["reason"].is_string() &&
                           Json["reason"].get<std::string>().find_first_not_of(
                               Json["reason"].get<std::string>()[0]) == std::string::npos;
        Broken += Whole ? 0 : 1;
    }
    EXPECT_EQ(Broken, 0);
}

// A report opened while another program's record is going in: the end of
// the file is then the middle of that record, which is no line cut short,
// and no blank line may come of it.
TEST(SetupReportTest, aRecordGoingInAsTheReportOpensIsNoLineCutShort) {
    TTempDir Dir("report");
    const std::string Path = Dir.Write("box.jsonl", "{\"earlier\":1}\n");
    // The other program's append, half written, under the lock every
    // append holds.
    const int Other = open(Path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(Other, 0);
    ASSERT_EQ(flock(Other, LOCK_EX), 0);
    const std::string Line =
        JsonLine(SetupRecordJson(Record("TQH3.001.007", TSetupResult::Ok))) + "\n";
    ASSERT_EQ(write(Other, Line.data(), 10), 10);

    TSetupReport Report;
    std::string Error;
    bool Opened = false;
    std::thread Opening([&] { Opened = Report.Open(Path, Error); });
    // Time for the report to look at the end of the file (an append waits
    // up to 5 s for the lock).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto Rest = static_cast<ssize_t>(Line.size() - 10);
    EXPECT_EQ(write(Other, Line.data() + 10, Line.size() - 10), Rest);
    flock(Other, LOCK_UN);
    close(Other);
    Opening.join();
    ASSERT_TRUE(Opened) << Error;
    ASSERT_TRUE(Report.Append(Record("TQH3.001.010", TSetupResult::Ok)));

    const std::vector<std::string> Written = FileLines(Path);
    ASSERT_EQ(Written.size(), 3u);
    EXPECT_EQ(Written[1] + "\n", Line);
    EXPECT_EQ(nlohmann::ordered_json::parse(Written[2])["firmware"], "TQH3.001.010");
}

// An append while another program's record is half written under the lock:
// it waits for the lock, and only then looks at the end of the file, so the
// other record is neither split by a line end nor broken into by this one.
TEST(SetupReportTest, anAppendWaitsForARecordHalfWrittenUnderTheLock) {
    TTempDir Dir("report");
    const std::string Path = Dir.Write("box.jsonl", "{\"earlier\":1}\n");
    TSetupReport Report;
    std::string Error;
    ASSERT_TRUE(Report.Open(Path, Error)) << Error;
    const int Other = open(Path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(Other, 0);
    ASSERT_EQ(flock(Other, LOCK_EX), 0);
    const std::string Line =
        JsonLine(SetupRecordJson(Record("TQH3.001.007", TSetupResult::Ok))) + "\n";
    ASSERT_EQ(write(Other, Line.data(), 10), 10);

    bool Appended = false;
    std::thread Appending(
        [&] { Appended = Report.Append(Record("TQH3.001.010", TSetupResult::Ok)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto Rest = static_cast<ssize_t>(Line.size() - 10);
    EXPECT_EQ(write(Other, Line.data() + 10, Line.size() - 10), Rest);
    flock(Other, LOCK_UN);
    close(Other);
    Appending.join();
    ASSERT_TRUE(Appended) << Report.Error();

    const std::vector<std::string> Written = FileLines(Path);
    ASSERT_EQ(Written.size(), 3u);
    EXPECT_EQ(Written[1] + "\n", Line);
    EXPECT_EQ(nlohmann::ordered_json::parse(Written[2])["firmware"], "TQH3.001.010");
}

// A report taken away while a series has it open (removed, renamed, another
// file put in its place, as a copy moved over it): the next record is not
// written into the file nobody can see any more, and the reason is given.
TEST(SetupReportTest, aReportNoLongerAtItsPathIsNotWrittenTo) {
    const struct {
        const char* Name;
        std::function<void(const std::string& Path)> TakeAway;
        std::size_t LinesAtPath; // afterwards; 0 when nothing is there
    } Cases[] = {
        {"removed", [](const std::string& Path) { ASSERT_EQ(unlink(Path.c_str()), 0); }, 0},
        {"renamed",
         [](const std::string& Path) {
             ASSERT_EQ(rename(Path.c_str(), (Path + ".old").c_str()), 0);
         },
         0},
        {"replaced by a copy",
         [](const std::string& Path) {
             {
                 std::ifstream In(Path, std::ios::binary);
                 std::ofstream(Path + ".copy", std::ios::binary) << In.rdbuf();
             }
             ASSERT_EQ(rename((Path + ".copy").c_str(), Path.c_str()), 0);
         },
         1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTempDir Dir("report");
        const std::string Path = (Dir.Path() / "box.jsonl").string();
        TSetupReport Report;
        std::string Error;
        ASSERT_TRUE(Report.Open(Path, Error)) << Error;
        ASSERT_TRUE(Report.Append(Record("TQH3.001.007", TSetupResult::Ok)));
        C.TakeAway(Path);
        EXPECT_FALSE(Report.Append(Record("TQH3.001.010", TSetupResult::Ok)));
        EXPECT_EQ(Report.Error(),
                  "файл отчёта удалён, переименован или заменён другим файлом, пока шла серия");
        EXPECT_EQ(FileLines(Path).size(), C.LinesAtPath);
        // The same report opened again writes to the file now there.
        ASSERT_TRUE(Report.Open(Path, Error)) << Error;
        EXPECT_TRUE(Report.Append(Record("TQH3.001.010", TSetupResult::Ok)));
        EXPECT_EQ(FileLines(Path).size(), C.LinesAtPath + 1);
    }
}

// While another program holds the report's lock the append waits (up to a
// few seconds), asking at each look whether to go on: a signal or a closed
// window gives the record up at once, and the file is left as it was.
TEST(SetupReportTest, aWaitForTheLockEndsWhenTheHookSaysSo) {
    TTempDir Dir("report");
    const std::string Before = "{\"earlier\":1}\n";
    const std::string Path = Dir.Write("box.jsonl", Before);
    const int Other = open(Path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(Other, 0);
    ASSERT_EQ(flock(Other, LOCK_EX), 0);
    TSetupReport Report;
    std::string Error;
    ASSERT_TRUE(Report.Open(Path, Error)) << Error;
    int Looks = 0;
    Report.SetWaitHook([&] { return ++Looks < 3; });
    EXPECT_FALSE(Report.Append(Record("TQH3.001.007", TSetupResult::Ok)));
    EXPECT_EQ(Looks, 3);
    EXPECT_EQ(Report.Error(), "запись прервана");
    EXPECT_EQ(FileLines(Path), std::vector<std::string>{"{\"earlier\":1}"});

    // Once the other program is done, the record goes in.
    flock(Other, LOCK_UN);
    close(Other);
    EXPECT_TRUE(Report.Append(Record("TQH3.001.007", TSetupResult::Ok)));
    EXPECT_EQ(FileLines(Path).size(), 2u);
}

// Why a report cannot be opened is said in Russian, whatever the system's
// language.
TEST(SetupReportTest, whyAReportCannotBeOpenedIsSaidInRussian) {
    TTempDir Dir("report");
    const std::string Loop = (Dir.Path() / "loop").string();
    ASSERT_EQ(symlink(Loop.c_str(), Loop.c_str()), 0);
    const struct {
        std::string Path;
        const char* Why;
    } Cases[] = {
        {(Dir.Path() / "missing" / "box.jsonl").string(), "нет такого файла или папки"},
        {Loop, "символические ссылки ведут по кругу"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Path);
        TSetupReport Report;
        std::string Error;
        EXPECT_FALSE(Report.Open(C.Path, Error));
        EXPECT_EQ(Error, C.Why);
    }
}

} // namespace
