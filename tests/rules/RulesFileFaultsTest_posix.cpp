// Rules files that exist but are no readable text file, on POSIX systems: a
// pipe, a device, a link that leads nowhere or round in a circle, a file the
// user may not read. None may block or fill memory; each raises the file
// error and keeps the rules, except a link to nothing, which is no file.
#include "rules/FilterUnit.h"
#include "tests/support/TTempDir.h"
#include "text/TextCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class RulesFileFaultsPosix : public testing::Test {
protected:
    // Loads the good rules, then `Path`: the file error must come and the
    // good rules stay.
    void ExpectFileErrorKeepingTheRules(const std::string& Path, bool Required) {
        TFilter F;
        F.SetRulesPath(Good);
        F.UpdateFilter();
        F.SetRulesPath(Path, Required);
        try {
            F.UpdateFilter();
            ADD_FAILURE() << "no file error for " << Path;
        } catch (const EFileError& E) {
            EXPECT_EQ(std::string(E.what()).rfind("Не удалось прочитать файл настроек " + Path, 0),
                      0u)
                << E.what();
        }
        EXPECT_TRUE(F.CheckLoop("G.001"));
        EXPECT_TRUE(F.CheckTamper("G.002"));
        EXPECT_EQ(F.Lines().size(), 4u);
    }
    TTempDir Temp{"rules-faults-posix"};
    const fs::path& Dir = Temp.Path();
    const std::string Good = Temp.Write("good.ini", "[LOOP]\r\nG=1\r\n[TAMPER]\r\nG=2");
};

TEST_F(RulesFileFaultsPosix, specialFilesRaiseFileErrorWithoutBlocking) {
    const struct {
        const char* Name;
        std::function<void(const fs::path&)> Make;
    } Cases[] = {
        {"pipe", [](const fs::path& P) { ASSERT_EQ(mkfifo(P.c_str(), 0644), 0); }},
        {"link to /dev/zero", [](const fs::path& P) { fs::create_symlink("/dev/zero", P); }},
        {"link to itself", [](const fs::path& P) { fs::create_symlink(P.filename(), P); }},
    };
    int Folder = 0;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const fs::path Path = Dir / std::to_string(++Folder) / "settings.ini";
        fs::create_directory(Path.parent_path());
        C.Make(Path);
        for (const bool Required : {true, false}) {
            ExpectFileErrorKeepingTheRules(Path.string(), Required);
        }
    }
}

// A link whose target is gone is no file: when only looked for, the
// built-in text is used; when named, it is missing.
TEST_F(RulesFileFaultsPosix, danglingLinkCountsAsMissing) {
    const fs::path Path = Dir / "settings.ini";
    fs::create_symlink(Dir / "gone.ini", Path);
    TFilter F;
    F.SetRulesPath(Path.string(), false);
    F.UpdateFilter();
    EXPECT_EQ(F.Lines(), SplitLines(Cp1251ToUtf8(BuiltInRulesBytes())));
    ExpectFileErrorKeepingTheRules(Path.string(), true);
}

// No permission to read. Root reads every file whatever its mode, so as
// root the check runs with the effective user switched to "nobody" for the
// load (and back); where that is not allowed the case is skipped.
TEST_F(RulesFileFaultsPosix, fileWithoutReadPermissionRaisesFileError) {
    const fs::path Path = Dir / "settings.ini";
    std::ofstream(Path, std::ios::binary) << "[LOOP]\r\nX=1\r\n[TAMPER]\r\n";
    fs::permissions(Path, fs::perms::none);
    const uid_t Root = geteuid();
    constexpr uid_t Nobody = 65534;
    if (Root == 0 && seteuid(Nobody) != 0) {
        GTEST_SKIP() << "running as root and cannot switch the effective user";
    }
    ExpectFileErrorKeepingTheRules(Path.string(), false);
    if (Root == 0) {
        ASSERT_EQ(seteuid(Root), 0);
    }
}

} // namespace
