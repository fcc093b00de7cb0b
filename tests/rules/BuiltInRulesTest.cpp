// The rules text built into the program.
#include "rules/FilterUnit.h"
#include "text/TextCodec.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Checks the built-in rules at three levels: raw bytes, decoded lines, and the filter built from
// them. The bytes pass through Cp1251ToUtf8 and SplitLines into TFilter::SetLines, and ParseFilter
// then fills the lists that CheckLoop and CheckTamper answer from. The expected figures depend on
// each other, so an edit to the rules file can touch the break count, the line list, the list
// sizes and the capability cases together.
TEST(BuiltInRules, bytesAreCp1251WithCrLfBetweenLines) {
    const std::string Bytes = BuiltInRulesBytes();
    // Binary mode keeps CR LF as stored on platforms whose text mode would translate it, so the
    // comparison is byte for byte.
    std::ifstream Source(DS_SETRULES_FILE, std::ios::binary);
    ASSERT_TRUE(Source.is_open());
    EXPECT_EQ(Bytes, std::string(std::istreambuf_iterator<char>(Source), {}))
        << "the program must carry the file's exact bytes";

    ASSERT_FALSE(Bytes.empty());
    EXPECT_EQ(Bytes[0], '*') << "no byte-order mark";
    std::size_t Breaks = 0;
    for (std::size_t I = 0; I < Bytes.size(); ++I) {
        if (Bytes[I] == '\n') {
            ASSERT_TRUE(I > 0 && Bytes[I - 1] == '\r') << "bare LF at " << I;
            ++Breaks;
        }
        if (Bytes[I] == '\r') {
            ASSERT_TRUE(I + 1 < Bytes.size() && Bytes[I + 1] == '\n') << "bare CR at " << I;
        }
    }
    EXPECT_NE(Bytes.back(), '\n') << "no break after the last line";
    // 26 lines with no break after the last make 25 breaks.
    EXPECT_EQ(Breaks, 25u);
    EXPECT_EQ(Bytes.find('\x98'), std::string::npos) << "0x98 is no character in 1251";
    EXPECT_EQ(Bytes.find('\0'), std::string::npos);
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(Bytes)), Bytes);
}

TEST(BuiltInRules, thirteenRussianCommentsThenTheRules) {
    const std::vector<std::string> Lines = SplitLines(Cp1251ToUtf8(BuiltInRulesBytes()));
    ASSERT_EQ(Lines.size(), 26u);
    std::string Comments;
    for (std::size_t I = 0; I < 13; ++I) {
        SCOPED_TRACE(Lines[I]);
        // rfind with position 0 can match only at the very start, so this is a "starts with" test.
        EXPECT_EQ(Lines[I].rfind("*", 0), 0u);
        Comments += Lines[I] + "\n";
    }
    // Russian text, the file's name and the worked example.
    EXPECT_NE(Comments.find("шлейф"), std::string::npos);
    EXPECT_NE(Comments.find("тампер"), std::string::npos);
    EXPECT_NE(Comments.find("settings.ini"), std::string::npos);
    EXPECT_NE(Comments.find("TQH3.001=1,3,5..7"), std::string::npos);
    EXPECT_NE(Comments.find("TQH3.001.001, TQH3.001.003, TQH3.001.005, TQH3.001.006"),
              std::string::npos);
    EXPECT_NE(Comments.find("встроенный фильтр"), std::string::npos);

    // The 13 lines left after the comments include the blank one between the two sections.
    const std::vector<std::string> RuleLines(Lines.begin() + 13, Lines.end());
    EXPECT_EQ(RuleLines,
              (std::vector<std::string>{
                  "[LOOP]", "TKC3.001=2..99", "TKC4.004=1..99", "TQH3.001=6..99", "TZWE3.002=6..99",
                  "TJF3.002=4..99", "", "[TAMPER]", "TKC3.001=7,11..99", "TKC4.004=7,11..99",
                  "TQH3.001=7,9,10,11..99", "TPB3.005=7,11..99", "TNX3.001=11..99"}));
}

TEST(BuiltInRules, listsAndCapabilities) {
    TFilter F;
    F.SetLines(SplitLines(Cp1251ToUtf8(BuiltInRulesBytes())));
    F.ParseFilter();
    // One term per rule, both ends of a range included: 2..99 gives 98, 1..99 gives 99, 6..99
    // gives 94 and 4..99 gives 96.
    EXPECT_EQ(F.LoopList().Count(), 98u + 99u + 94u + 94u + 96u);
    // 7,11..99 gives 1 + 89 = 90, and 7,9,10,11..99 gives 3 + 89 = 92.
    EXPECT_EQ(F.TamperList().Count(), 90u + 90u + 92u + 90u + 89u);

    std::vector<std::string> Tqh;
    F.LoopList().ForEach([&](const std::string& Entry) {
        if (Entry.rfind("TQH3.001.", 0) == 0)
            Tqh.push_back(Entry);
        return true;
    });
    ASSERT_EQ(Tqh.size(), 94u);
    EXPECT_EQ(Tqh.front(), "TQH3.001.006");
    EXPECT_EQ(Tqh[1], "TQH3.001.007");
    EXPECT_EQ(Tqh.back(), "TQH3.001.099");

    struct TCapability {
        const char* Firmware;
        bool Loop;
        bool Tamper;
    };
    // The cases sit at the edges of the rules. TQH3.001.008 is inside the loop's 6..99 but skipped
    // by the tamper's 7,9,10,11..99. Case and the three-digit padding count too, so tqh3.001.007
    // and TQH3.001.7 match nothing.
    const TCapability Cases[] = {
        {"TQH3.001.006", true, false},  {"TQH3.001.007", true, true},
        {"TQH3.001.008", true, false},  {"TQH3.001.009", true, true},
        {"TQH3.001.005", false, false}, {"TQH3.001.099", true, true},
        {"TQH3.001.100", false, false}, {"tqh3.001.007", false, false},
        {"TQH3.001.7", false, false},   {"TPB3.005.011", false, true},
        {"TPB3.005.008", false, false}, {"TNX3.001.011", false, true},
        {"TNX3.001.010", false, false}, {"TKC3.001.001", false, false},
        {"TKC3.001.002", true, false},  {"TKC4.004.001", true, false},
        {"TKC4.004.007", true, true},   {"TZWE3.002.006", true, false},
        {"TJF3.002.004", true, false},  {"TJF3.002.003", false, false},
    };
    for (const TCapability& Case : Cases) {
        SCOPED_TRACE(Case.Firmware);
        EXPECT_EQ(F.CheckLoop(Case.Firmware), Case.Loop);
        EXPECT_EQ(F.CheckTamper(Case.Firmware), Case.Tamper);
    }
}
