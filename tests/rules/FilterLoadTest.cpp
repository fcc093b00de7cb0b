// Loading the rules text: "settings.ini" from a file (beside the program,
// else the site's), else the built-in text.
#include "rules/FilterUnit.h"
#include "rules/SiteRules.h"
#include "tests/support/TTempDir.h"
#include "tests/support/Utf16Bytes.h"
#include "text/EConvertError.h"
#include "text/TextCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The first line holds Cyrillic as single bytes of code page 1251. 0xCA followed by 0xEE is not
// valid UTF-8, so a decoder cannot take this file for UTF-8. The rules give A.001, A.002 and
// B.003.
const std::string Cp1251Rules = "* \xCA\xEE\xEC\xEC\xE5\xED\xF2\xE0\xF0\xE8\xE9\r\n" // Комментарий
                                "[LOOP]\r\nA=1..2\r\n[TAMPER]\r\nB=3";

class FilterLoad : public testing::Test {
protected:
    // Gives settings.ini its permissions back after the test that takes them away, also when that
    // test skips. The error_code overload is needed because several tests never create the file,
    // and the other overload would throw for them.
    void TearDown() override {
        std::error_code Ignored;
        fs::permissions(Dir / "settings.ini", fs::perms::owner_all, Ignored);
    }
    std::string Write(const std::string& Name, const std::string& Bytes) {
        return Temp.Write(Name, Bytes);
    }
    // Loads a good file, so the failures below can show that it stays.
    void LoadGood(TFilter& F) {
        F.SetRulesPath(Write("good.ini", Cp1251Rules));
        F.UpdateFilter();
        ASSERT_TRUE(F.CheckLoop("A.002"));
        ASSERT_TRUE(F.CheckTamper("B.003"));
    }
    // Checks the text as well as both lists. The ASSERT on the line count guards the index below
    // it.
    void ExpectStillGood(const TFilter& F) {
        EXPECT_TRUE(F.CheckLoop("A.001"));
        EXPECT_TRUE(F.CheckTamper("B.003"));
        ASSERT_FALSE(F.Lines().empty());
        EXPECT_EQ(F.Lines()[0], "* Комментарий");
    }
    TTempDir Temp{"rules-test"};
    // Initialised from Temp, so it has to stay declared after it.
    const fs::path& Dir = Temp.Path();
};

} // namespace

TEST_F(FilterLoad, readsTheNamedFileInEveryEncoding) {
    const std::u16string Text = u"[loop]\r\nТест=1\r\n[TAMPER]\r\nЁж=$A";
    const std::string Utf8 = "[loop]\r\nТест=1\r\n[TAMPER]\r\nЁж=$A";
    // The same text in four encodings. The loop expects identical lines from each, which shows
    // that marks and byte order leave no trace in the rules.
    const std::pair<const char*, std::string> Files[] = {
        {"utf8.ini", "\xEF\xBB\xBF" + Utf8},
        {"utf16le.ini", Utf16Bytes(Text, false, true)},
        {"utf16be.ini", Utf16Bytes(Text, true, true)},
        {"ansi.ini", Utf8ToAnsi(Utf8)},
    };
    for (const auto& [Name, Bytes] : Files) {
        SCOPED_TRACE(Name);
        if (DecodeTextFile(Bytes) != Utf8)
            continue; // an ANSI code page without Cyrillic
        TFilter F;
        F.SetRulesPath(Write(Name, Bytes));
        F.UpdateFilter();
        EXPECT_EQ(F.Lines(), (std::vector<std::string>{"[loop]", "Тест=1", "[TAMPER]", "Ёж=$A"}));
        EXPECT_TRUE(F.CheckLoop("Тест.001"));
        EXPECT_TRUE(F.CheckTamper("Ёж.010"));
        // Names are compared by letter case, although the header "[loop]" above was accepted in
        // lower case.
        EXPECT_FALSE(F.CheckLoop("тест.001"));
    }
}

TEST_F(FilterLoad, everyReloadStartsAfresh) {
    TFilter F;
    LoadGood(F);
    // The [TAMPER] header stays although nothing follows it: without it both lists would be empty
    // and C.001 would not be found.
    F.SetRulesPath(Write("other.ini", "[LOOP]\r\nC=1\r\n[TAMPER]\r\n"));
    F.UpdateFilter();
    EXPECT_FALSE(F.CheckLoop("A.001"));
    EXPECT_FALSE(F.CheckTamper("B.003"));
    EXPECT_TRUE(F.CheckLoop("C.001"));
}

TEST_F(FilterLoad, unreadableFileRaisesFileErrorAndKeepsTheLists) {
    TFilter F;
    LoadGood(F);

    F.SetRulesPath((Dir / "missing.ini").string());
    EXPECT_THROW(F.UpdateFilter(), EFileError);
    ExpectStillGood(F);

    F.SetRulesPath(Dir.string()); // a folder
    try {
        F.UpdateFilter();
        ADD_FAILURE() << "no file error";
    } catch (const EFileError& E) {
        // rfind with position 0 matches only at the start, so the path and the cause after this
        // prefix are left open.
        EXPECT_EQ(std::string(E.what()).rfind("Не удалось прочитать файл настроек ", 0), 0u)
            << E.what();
    }
    ExpectStillGood(F);

    const std::string Locked = Write("settings.ini", Cp1251Rules);
    fs::permissions(Locked, fs::perms::none);
    // Permission bits do not stop root, so the test tries to open the file instead of looking at
    // the user. The missing file and the folder have been checked by then.
    if (std::ifstream(Locked).is_open()) {
        GTEST_SKIP() << "this user reads files without permission (root?)";
    }
    F.SetRulesPath(Locked);
    EXPECT_THROW(F.UpdateFilter(), EFileError);
    ExpectStillGood(F);
}

TEST_F(FilterLoad, optionalFileFallsBackToTheBuiltInText) {
    TFilter F;
    // With false as the second argument a missing file is no error, unlike the one-argument calls
    // above.
    F.SetRulesPath((Dir / "missing.ini").string(), false);
    F.UpdateFilter();
    EXPECT_EQ(F.Lines(), SplitLines(Cp1251ToUtf8(BuiltInRulesBytes())));
    EXPECT_TRUE(F.CheckTamper("TQH3.001.007"));
}

// One typo late in a file ends the rules there: what came before it is kept.
TEST_F(FilterLoad, badNumberStopsTheParseAndKeepsWhatCameBefore) {
    TFilter F;
    LoadGood(F);
    // A=1 gives A.001 and the item 2 gives B.002. Then zz raises the error, so the 3 is never read
    // and B.003 is missing, although the good file had it.
    F.SetRulesPath(Write("bad.ini", "[LOOP]\r\nA=1\r\n[TAMPER]\r\nB=2,zz,3"));
    try {
        F.UpdateFilter();
        ADD_FAILURE() << "no conversion error";
    } catch (const EConvertError& E) {
        EXPECT_STREQ(E.what(), "'zz' is not a valid integer value");
    }
    EXPECT_TRUE(F.CheckLoop("A.001"));
    EXPECT_TRUE(F.CheckTamper("B.002"));
    EXPECT_FALSE(F.CheckTamper("B.003"));
    EXPECT_FALSE(F.CheckLoop("A.002")); // the lists loaded before are gone
}

TEST(FilterDefault, looksBesideTheExecutableElseUsesTheBuiltInText) {
    if (!SiteRulesFile().empty() && fs::exists(SiteRulesFile()))
        GTEST_SKIP() << "a site's rules file is installed on this machine";
    TFilter F;
    const fs::path Expected = fs::path(DS_TEST_BIN_DIR) / "settings.ini";
    const fs::path Actual = F.RulesPath();
    EXPECT_EQ(Actual.filename(), "settings.ini");
    EXPECT_TRUE(fs::equivalent(Actual.parent_path(), Expected.parent_path()))
        << Actual << " vs " << Expected;
    if (fs::exists(Expected))
        GTEST_SKIP() << "a settings.ini lies beside the tests";
    F.UpdateFilter();
    EXPECT_EQ(F.Lines(), SplitLines(Cp1251ToUtf8(BuiltInRulesBytes())));
    EXPECT_TRUE(F.CheckLoop("TQH3.001.006"));
    EXPECT_FALSE(F.CheckTamper("TQH3.001.006"));
}

// The places in order: beside the program first, then the site's file where
// the system has a place for it.
TEST(FilterDefault, looksBesideTheExecutableThenAtTheSitesFile) {
    const std::vector<std::string> Files = DefaultRulesFiles();
    ASSERT_FALSE(Files.empty());
    EXPECT_TRUE(fs::equivalent(fs::path(Files[0]).parent_path(), fs::path(DS_TEST_BIN_DIR)));
    EXPECT_EQ(fs::path(Files[0]).filename(), "settings.ini");
    if (SiteRulesFile().empty()) {
        EXPECT_EQ(Files.size(), 1u);
    } else {
        EXPECT_EQ(Files, (std::vector<std::string>{Files[0], SiteRulesFile()}));
    }
}

// The first place that holds a file wins, even one that cannot be read (its
// reading then says so); a missing file or a folder of that name passes the
// turn on, and with none there the first place stands (the built-in text).
TEST(FilterDefault, theFirstPlaceThatHoldsAFileIsRead) {
    TTempDir Temp("rules-places");
    const std::string Beside = (Temp.Path() / "beside" / "settings.ini").string();
    const std::string Site = (Temp.Path() / "site" / "settings.ini").string();
    const struct {
        const char* Name;
        bool BesideFile;
        bool BesideFolder;
        bool SiteFile;
        std::string Chosen;
    } Cases[] = {
        {"neither", false, false, false, Beside},
        {"the site's only", false, false, true, Site},
        {"both", true, false, true, Beside},
        {"a folder beside, the site's file", false, true, true, Site},
        {"beside only", true, false, false, Beside},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        fs::remove_all(Temp.Path() / "beside");
        fs::remove_all(Temp.Path() / "site");
        fs::create_directories(Temp.Path() / "beside");
        fs::create_directories(Temp.Path() / "site");
        if (C.BesideFile)
            std::ofstream(Beside) << "[LOOP]\n[TAMPER]\n";
        if (C.BesideFolder)
            fs::create_directory(Beside);
        if (C.SiteFile)
            std::ofstream(Site) << "[LOOP]\nS=1\n[TAMPER]\n";
        EXPECT_EQ(ChooseRulesFile({Beside, Site}), C.Chosen);
    }
    EXPECT_EQ(ChooseRulesFile({}), "");

    // Read through a filter: the site's rules when nothing lies beside.
    fs::remove_all(Temp.Path() / "beside");
    std::ofstream(Site) << "[LOOP]\nS=1\n[TAMPER]\n";
    TFilter F;
    F.SetRulesPath(ChooseRulesFile({Beside, Site}), false);
    F.UpdateFilter();
    EXPECT_TRUE(F.CheckLoop("S.001"));
}
