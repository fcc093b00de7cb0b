// The JSON Lines report of a setup.
#include "TSetupReport.h"
#include "TTempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Checks the report writer by appending records through TSetupReport and reading the file back
// from disk with Lines, apart from the writer's own state. Open has to succeed before Append can,
// and a failed Open leaves a reason in Error. Record supplies a complete record in which only the
// firmware and the result vary, so each test sets just what it is about.
std::vector<std::string> Lines(const std::string& Path) {
    // Binary mode keeps carriage returns visible on every platform. getline drops the line end, so
    // a last line reads the same with or without one.
    std::ifstream In(Path, std::ios::binary);
    std::vector<std::string> Result;
    for (std::string Line; std::getline(In, Line);) {
        Result.push_back(Line);
    }
    return Result;
}

// The last member, the reason, is empty here; a test that needs one sets it afterwards.
TSetupRecord Record(const std::string& Firmware, const std::string& Result) {
    return {"2026-05-04T09:15:02+03:00", "COM5", Firmware, Result, "no", "-", ""};
}

TEST(SetupReportTest, eachRecordIsOneLineOnDiskAtOnceAndEarlierLinesStay) {
    TTempDir Dir("report");
    const std::string Path = Dir.Write("box.jsonl", "{\"earlier\":1}\n");
    TSetupReport Report;
    std::string Error;
    ASSERT_TRUE(Report.Open(Path, Error)) << Error;

    ASSERT_TRUE(Report.Append(Record("TQH3.001.007", "ok")));
    // Read while the report is still open: the line is already there.
    std::vector<std::string> Written = Lines(Path);
    ASSERT_EQ(Written.size(), 2u);
    EXPECT_EQ(Written[0], "{\"earlier\":1}");
    // The whole line is compared, which fixes the order of the keys and shows that an empty reason
    // is left out, not written as "".
    EXPECT_EQ(Written[1], "{\"time\":\"2026-05-04T09:15:02+03:00\",\"port\":\"COM5\","
                          "\"firmware\":\"TQH3.001.007\",\"result\":\"ok\",\"loop\":\"no\","
                          "\"tamper\":\"-\"}");

    TSetupRecord Refused = Record("TPB3.005.011", "refused");
    Refused.Reason = "версия прибора не поддерживается";
    ASSERT_TRUE(Report.Append(Refused));
    Written = Lines(Path);
    ASSERT_EQ(Written.size(), 3u);
    const nlohmann::ordered_json Last = nlohmann::ordered_json::parse(Written[2]);
    EXPECT_EQ(Last["result"], "refused");
    EXPECT_EQ(Last["reason"], "версия прибора не поддерживается");
}

// A report whose last line lost its line end (a power failure mid-write, an
// editor that saves without one) still gets each new record on a line of
// its own; a well-ended or empty report gets no blank line.
TEST(SetupReportTest, aLastLineWithoutItsEndIsEndedBeforeTheNextRecord) {
    for (const std::string Before : {"", "{\"earlier\":1}", "{\"earlier\":1}\n", "{\"cut\":"}) {
        SCOPED_TRACE(Before);
        TTempDir Dir("report");
        const std::string Path = Dir.Write("box.jsonl", Before);
        TSetupReport Report;
        std::string Error;
        ASSERT_TRUE(Report.Open(Path, Error)) << Error;
        ASSERT_TRUE(Report.Append(Record("TQH3.001.007", "ok")));
        const std::vector<std::string> Written = Lines(Path);
        // A blank line put in between would make this 3.
        ASSERT_EQ(Written.size(), Before.empty() ? 1u : 2u);
        if (!Before.empty()) {
            // Earlier text must survive byte for byte, even the cut record, with at most a line
            // end added.
            EXPECT_EQ(Written[0] + "\n", Before.back() == '\n' ? Before : Before + "\n");
        }
        // Only the new line is parsed, since the one before it may be broken JSON.
        EXPECT_EQ(nlohmann::ordered_json::parse(Written.back())["result"], "ok");
    }
}

TEST(SetupReportTest, whatADetectorSentCannotBreakALine) {
    TTempDir Dir("report");
    // The file is not written beforehand, so Open has to create it.
    const std::string Path = (Dir.Path() / "box.jsonl").string();
    TSetupReport Report;
    std::string Error;
    ASSERT_TRUE(Report.Open(Path, Error)) << Error;
    ASSERT_TRUE(Report.Append(Record("TQH3\r\n\"x\xff\xfe", "refused")));
    const std::vector<std::string> Written = Lines(Path);
    ASSERT_EQ(Written.size(), 1u);
    // The line end and the quote come back through JSON escapes. The bytes FF and FE are not valid
    // UTF-8, and each returns as U+FFFD, the bytes EF BF BD.
    EXPECT_EQ(nlohmann::ordered_json::parse(Written[0])["firmware"],
              "TQH3\r\n\"x\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(SetupReportTest, aFolderOrAMissingFolderIsRefusedWithAReason) {
    TTempDir Dir("report");
    // The first path is the folder itself; the second lies in a folder that does not exist, which
    // Open must not create.
    for (const std::string& Path :
         {Dir.Path().string(), (Dir.Path() / "missing" / "box.jsonl").string()}) {
        TSetupReport Report;
        std::string Error;
        EXPECT_FALSE(Report.Open(Path, Error)) << Path;
        EXPECT_FALSE(Error.empty());
        EXPECT_FALSE(Report.IsOpen());
        // Append on a report that is not open reports failure by its result.
        EXPECT_FALSE(Report.Append(Record("TQH3.001.007", "ok")));
    }
}

} // namespace
