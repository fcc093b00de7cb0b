// Rules files that are broken, odd or huge: each gives one clear outcome.
// The rules load, or the conversion error leaves both lists empty, or the
// file error leaves the lists as they were; nothing else.
#include "rules/FilterUnit.h"
#include "tests/support/TTempDir.h"
#include "tests/support/Utf16Bytes.h"
#include "text/EConvertError.h"
#include "text/StrToInt.h"
#include "text/TextCodec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;
using namespace std::string_literals;

std::string Utf16Le(const std::string& Ascii) {
    return Utf16Bytes(std::u16string(Ascii.begin(), Ascii.end()), false, true);
}

class RulesFileFaults : public testing::Test {
protected:
    std::string Write(const std::string& Name, const std::string& Bytes) {
        return Temp.Write(Name, Bytes);
    }
    // Rules to be kept when a later load fails.
    void LoadGood(TFilter& F) {
        F.SetRulesPath(Write("good.ini", "[LOOP]\r\nG=1\r\n[TAMPER]\r\nG=2"));
        F.UpdateFilter();
        ASSERT_TRUE(F.CheckLoop("G.001"));
    }
    TTempDir Temp{"rules-faults"};
    const fs::path& Dir = Temp.Path();
};

// Texts that load: odd but valid, or with nothing in them.
TEST_F(RulesFileFaults, oddTextsLoadAsTheyRead) {
    const std::string Rules = "[LOOP]\r\nA=1\r\n[TAMPER]\r\nB=2";
    const struct {
        const char* Name;
        std::string Bytes;
        Strings Lines;
        bool Loop;   // A.001 allowed
        bool Tamper; // B.002 allowed
    } Cases[] = {
        {"empty", "", {}, false, false},
        {"UTF-8 mark alone", "\xEF\xBB\xBF", {}, false, false},
        {"UTF-16 LE mark alone", "\xFF\xFE", {}, false, false},
        {"UTF-16 BE mark alone", "\xFE\xFF", {}, false, false},
        {"UTF-16 mark and one byte", "\xFF\xFE[", {"\xEF\xBF\xBD"}, false, false},
        {"headers only", "[LOOP]\r\n[TAMPER]\r\n", {"[LOOP]", "[TAMPER]"}, false, false},
        {"tamper header only", "[TAMPER]\r\nB=2", {"[TAMPER]", "B=2"}, false, false},
        {"rules without the tamper header", "[LOOP]\r\nA=1", {"[LOOP]", "A=1"}, false, false},
        {"odd-length UTF-16 after a final break",
         Utf16Le(Rules + "\r\n") + "x",
         {"[LOOP]", "A=1", "[TAMPER]", "B=2", "\xEF\xBF\xBD"},
         true,
         true},
        {"a zero byte ends the value",
         "[LOOP]\r\nA=1\0zz,\r\n[TAMPER]\r\nB=2"s,
         {"[LOOP]", "A=1\0zz,"s, "[TAMPER]", "B=2"},
         true,
         true},
        {"a zero byte spoils a header",
         "[LOOP]\r\nA=1\r\n[TAM\0PER]\r\nB=2"s,
         {"[LOOP]", "A=1", "[TAM\0PER]"s, "B=2"},
         false,
         false},
        {"breaks of every kind",
         "[LOOP]\rA=1\n\r\n[TAMPER]\n\rB=2\r",
         {"[LOOP]", "A=1", "", "[TAMPER]", "", "B=2"},
         true,
         true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TFilter F;
        F.SetRulesPath(Write("settings.ini", C.Bytes));
        ASSERT_NO_THROW(F.UpdateFilter());
        EXPECT_EQ(F.Lines(), C.Lines);
        EXPECT_EQ(F.CheckLoop("A.001"), C.Loop);
        EXPECT_EQ(F.CheckTamper("B.002"), C.Tamper);
    }
}

// Texts cut short or spoiled inside an item: the conversion error, naming
// the item, and the entries before it kept.
TEST_F(RulesFileFaults, spoiledItemsRaiseTheConversionError) {
    const std::string Head = "[LOOP]\r\nA=1\r\n[TAMPER]\r\nB=2";
    const struct {
        const char* Name;
        std::string Bytes;
        std::string Message;
        bool LoopKept; // A.001, read before the bad item
    } Cases[] = {
        {"odd-length UTF-16 inside an item", Utf16Le(Head) + "x",
         "'2\xEF\xBF\xBD' is not a valid integer value", true},
        {"UTF-16 cut inside a surrogate pair", Utf16Le(Head) + "\x3D\xD8",
         "'2\xEF\xBF\xBD' is not a valid integer value", true},
        {"UTF-8 cut inside a character", "\xEF\xBB\xBF" + Head + "\xD0",
         "'2\xEF\xBF\xBD' is not a valid integer value", true},
        {"a zero byte inside a range",
         "[LOOP]\r\nA=1..\0"
         "5\r\n[TAMPER]\r\n"s,
         "'' is not a valid integer value", false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TFilter F;
        LoadGood(F);
        F.SetRulesPath(Write("settings.ini", C.Bytes));
        try {
            F.UpdateFilter();
            ADD_FAILURE() << "no conversion error";
        } catch (const EConvertError& E) {
            EXPECT_EQ(std::string(E.what()), C.Message);
        }
        EXPECT_EQ(F.CheckLoop("A.001"), C.LoopKept);
        EXPECT_EQ(F.LoopList().Empty(), !C.LoopKept);
        EXPECT_TRUE(F.TamperList().Empty());
    }
}

// A folder where the file should be is no file: when only looked for, the
// built-in rules are used; when named, it is the file error, and the old
// rules stay.
TEST_F(RulesFileFaults, folderNamedSettingsIniMeansTheBuiltInRules) {
    fs::create_directory(Dir / "settings.ini");
    TFilter F;
    LoadGood(F);
    F.SetRulesPath((Dir / "settings.ini").string(), true);
    EXPECT_THROW(F.UpdateFilter(), EFileError);
    EXPECT_TRUE(F.CheckLoop("G.001"));
    EXPECT_TRUE(F.CheckTamper("G.002"));

    F.SetRulesPath((Dir / "settings.ini").string(), false);
    ASSERT_NO_THROW(F.UpdateFilter());
    EXPECT_EQ(F.Lines(), SplitLines(Cp1251ToUtf8(BuiltInRulesBytes())));
    EXPECT_TRUE(F.CheckLoop("TQH3.001.007"));
}

// Very long lines: a comment of 2.5 MB, and one rule of 200,000 items.
TEST_F(RulesFileFaults, veryLongLinesLoad) {
    std::string Items;
    for (int I = 1; I <= 200000; ++I) {
        if (I > 1) {
            Items += ',';
        }
        Items += std::to_string(I);
    }
    const std::string Bytes =
        "* " + std::string(5 << 19, 'x') + "\r\n[LOOP]\r\nL=" + Items + "\r\n[TAMPER]\r\nT=1..5";
    ASSERT_LE(Bytes.size(), RulesFileLimit);
    TFilter F;
    F.SetRulesPath(Write("settings.ini", Bytes));
    ASSERT_NO_THROW(F.UpdateFilter());
    EXPECT_EQ(F.LoopList().Count(), 200000u);
    EXPECT_TRUE(F.CheckLoop("L.200000"));
    EXPECT_TRUE(F.CheckLoop("L.007"));
    EXPECT_FALSE(F.CheckLoop("L.200001"));
    EXPECT_TRUE(F.CheckTamper("T.005"));
}

// The size message, after the path.
std::string TooLarge(const std::string& Path) {
    return "Не удалось прочитать файл настроек " + Path +
           ": файл больше 4 МБ, а файл настроек занимает несколько килобайт";
}

// A file of exactly RulesFileLimit bytes, mostly comments and 40,000 rule
// lines, loads whole; one byte more is refused and the rules stay.
TEST_F(RulesFileFaults, fileAtTheLimitLoadsAndOneByteMoreIsRefused) {
    constexpr int RuleLines = 20000;
    std::string Rules;
    auto Section = [&](const char* Header, const char* Range) {
        Rules += Header;
        for (int I = 0; I < RuleLines; ++I) {
            // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) about
            // "literal" + std::string inside the string's own code.
            Rules += 'M';
            Rules += std::to_string(100000 + I);
            Rules += ".001=";
            Rules += Range;
            Rules += "\r\n";
        }
    };
    Section("[LOOP]\r\n", "1..99");
    Section("[TAMPER]\r\n", "7,11..99");
    const std::string Comment = "* " + std::string(98, 'c') + "\r\n";
    std::string Bytes;
    while (Bytes.size() + Comment.size() + Rules.size() < RulesFileLimit) {
        Bytes += Comment;
    }
    Bytes += "* " + std::string(RulesFileLimit - Bytes.size() - Rules.size() - 4, 'c') + "\r\n";
    Bytes += Rules;
    ASSERT_EQ(Bytes.size(), RulesFileLimit);

    TFilter F;
    const std::string Path = Write("settings.ini", Bytes);
    F.SetRulesPath(Path);
    ASSERT_NO_THROW(F.UpdateFilter());
    EXPECT_EQ(F.LoopList().Count(), 99u * RuleLines);
    EXPECT_EQ(F.TamperList().Count(), 90u * RuleLines);
    EXPECT_TRUE(F.CheckLoop("M119999.001.099"));
    EXPECT_TRUE(F.CheckTamper("M100000.001.007"));
    EXPECT_FALSE(F.CheckTamper("M100000.001.008"));

    Write("settings.ini", Bytes + "*");
    try {
        F.UpdateFilter();
        ADD_FAILURE() << "no file error";
    } catch (const EFileError& E) {
        EXPECT_EQ(E.what(), TooLarge(Path));
    }
    EXPECT_TRUE(F.CheckLoop("M119999.001.099"));
}

// A file that keeps growing while it is read is refused once it passes the
// limit, not read for as long as it grows.
TEST_F(RulesFileFaults, growingFileIsRefusedWhileItIsRead) {
    // On a loaded machine the writer can stall long enough for the reader to
    // reach the end of the file while it is still under the limit, which is
    // then rightly read; such a round is tried again with a fresh file.
    bool Refused = false;
    for (int Round = 0; Round < 20 && !Refused; ++Round) {
        const std::string Path = Write("settings.ini", "[LOOP]\r\nG=1\r\n[TAMPER]\r\nG=2\r\n");
        std::atomic<bool> Stop{false};
        std::atomic<std::size_t> Written{0};
        std::thread Writer([&] {
            std::ofstream Out(Path, std::ios::binary | std::ios::app);
            const std::string Chunk = "* " + std::string(65530, 'g') + "\r\n";
            while (!Stop && Written < (std::size_t{256} << 20)) {
                Out.write(Chunk.data(), static_cast<std::streamsize>(Chunk.size()));
                Out.flush();
                Written += Chunk.size();
            }
        });
        while (Written < RulesFileLimit / 2) {
            std::this_thread::yield();
        }
        TFilter F;
        F.SetRulesPath(Path);
        try {
            F.UpdateFilter();
        } catch (const EFileError& E) {
            EXPECT_EQ(E.what(), TooLarge(Path));
            EXPECT_TRUE(F.LoopList().Empty());
            Refused = true;
        }
        Stop = true;
        Writer.join();
    }
    EXPECT_TRUE(Refused) << "a growing file was never refused";
}

// A bad item of a megabyte: the message shows its beginning, cut short.
TEST_F(RulesFileFaults, hugeBadItemIsShownCutShort) {
    TFilter F;
    F.SetRulesPath(
        Write("settings.ini", "[LOOP]\r\nX=" + std::string(1 << 20, 'q') + "\r\n[TAMPER]"));
    try {
        F.UpdateFilter();
        ADD_FAILURE() << "no conversion error";
    } catch (const EConvertError& E) {
        EXPECT_EQ(std::string(E.what()),
                  "'" + std::string(ShownTextLength, 'q') + "…' is not a valid integer value");
    }
}

} // namespace
