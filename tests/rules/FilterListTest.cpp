// Membership is answered from ranges; it must agree with the expanded list.
#include "rules/FilterUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Compares two views of the same TFilterList: the answer of Contains and the entries ForEach
// spells out. Rules text is parsed into a TFilter, its lists are expanded where they are small
// enough, and a plain search of that expansion serves as the expected answer for a large set of
// firmware strings. Lists too large to expand are checked by count, by number of ranges and by
// chosen strings instead.
void Parse(TFilter& F, const std::string& Text) {
    F.SetLines(SplitLines(Text));
    F.ParseFilter();
}

// Copies every entry into memory, so it suits only small lists; the callback returns true to keep
// the expansion going.
std::vector<std::string> Expand(const TFilterList& List) {
    std::vector<std::string> Entries;
    List.ForEach([&](const std::string& Entry) {
        Entries.push_back(Entry);
        return true;
    });
    return Entries;
}

// Spellings of a number that a firmware string might carry.
std::vector<std::string> Spellings(long long N) {
    std::vector<std::string> Out;
    // For 7 these give 007, 7, 0007, +007, " 007", "007 ", 07 and 007.0. The precision counts
    // digits without the sign, so -5 becomes -005.
    for (const char* Format :
         {"%.3lld", "%lld", "%.4lld", "+%.3lld", " %.3lld", "%.3lld ", "0%lld", "%.3lld.0"}) {
        char Buffer[48];
        std::snprintf(Buffer, sizeof Buffer, Format, N);
        Out.emplace_back(Buffer);
    }
    return Out;
}

} // namespace

TEST(FilterList, membershipMatchesTheExpandedList) {
    // The names differ by case, by a trailing space, by an inner dot or by being empty, and 2..3
    // overlaps 1..12.
    const std::string Text = "[LOOP]\r\n"
                             "X=1..12,1000,-5,0,2..3\r\n"
                             "x=7\r\n"
                             "X =3\r\n"
                             "A.B=10..11,-120..-95\r\n"
                             "=4\r\n"
                             "[TAMPER]\r\n"
                             "X=2147483640..2147483647\r\n"
                             "Y=-2147483648..-2147483645,999..1001\r\n";
    TFilter F;
    Parse(F, Text);
    const std::vector<std::string> Names = {"X", "x", "X ", " X", "A.B", "A", "B", "Y", "", "Z"};
    std::vector<long long> Numbers;
    for (long long N = -1100; N <= 1100; ++N)
        Numbers.push_back(N);
    // Values on both sides of the 32-bit limits. Cut to 32 bits, 2147483648 would become
    // -2147483648, which is in Y's range, and -2147483649 would become 2147483647, which is in
    // X's.
    for (long long N : {2147483639LL, 2147483640LL, 2147483647LL, 2147483648LL, 21474836470LL,
                        -2147483649LL, -2147483648LL, -2147483645LL, -2147483644LL})
        Numbers.push_back(N);

    for (const TFilterList* List : {&F.LoopList(), &F.TamperList()}) {
        const std::vector<std::string> Entries = Expand(*List);
        ASSERT_EQ(Entries.size(), List->Count());
        // The reference answer: an exact string search that knows nothing of ranges or number
        // parsing.
        auto Expected = [&](const std::string& S) {
            return std::find(Entries.begin(), Entries.end(), S) != Entries.end();
        };
        for (const std::string& Name : Names) {
            for (const long long N : Numbers) {
                for (const std::string& Number : Spellings(N)) {
                    const std::string Firmware = Name + "." + Number;
                    ASSERT_EQ(List->Contains(Firmware), Expected(Firmware)) << Firmware;
                }
            }
        }
        for (const char* Odd : {"", ".", "X", "X.", "X..001", "X.-", "X.-000", "X.0x1", "X.$001",
                                "X.001\r", "X.00 1"})
            EXPECT_EQ(List->Contains(Odd), Expected(Odd)) << Odd;
    }
    // Spot checks the comparison above relies on.
    EXPECT_TRUE(F.CheckLoop("X.001"));
    EXPECT_FALSE(F.CheckLoop("X.1"));
    EXPECT_TRUE(F.CheckLoop("X .003"));
    // The name itself holds a dot, so the number is what follows the last one.
    EXPECT_TRUE(F.CheckLoop("A.B.-120"));
    EXPECT_TRUE(F.CheckTamper("Y.-2147483648"));
    EXPECT_FALSE(F.CheckLoop("x.001"));
}

TEST(FilterList, hugeRangeIsKeptAsARange) {
    TFilter F;
    Parse(F, "[LOOP]\r\nX=1..2147483647\r\n[TAMPER]\r\nX=-2147483648..2147483647");
    EXPECT_EQ(F.LoopList().Count(), 2147483647u);
    // 2147483648 negative values, zero and 2147483647 positive ones make 2^32, one more than a
    // 32-bit unsigned count can hold.
    EXPECT_EQ(F.TamperList().Count(), 4294967296u);
    ASSERT_EQ(F.LoopList().Ranges().size(), 1u);

    struct TCheck {
        const char* Firmware;
        bool Loop;
    };
    // Only the entry's own spelling matches: at least three digits, with no plus sign or extra
    // zeros. So X.001 and X.1000 are in, while X.1, X.0001 and X.01000 are out.
    const TCheck Checks[] = {
        {"X.001", true},          {"X.1", false},         {"X.0001", false},
        {"X.000", false},         {"X.999", true},        {"X.1000", true},
        {"X.01000", false},       {"X.2147483647", true}, {"X.2147483648", false},
        {"X.02147483647", false}, {"X.-001", false},      {"x.001", false},
        {"X.+001", false},        {"Y.001", false},
    };
    for (const TCheck& Check : Checks)
        EXPECT_EQ(F.CheckLoop(Check.Firmware), Check.Loop) << Check.Firmware;
    EXPECT_TRUE(F.CheckTamper("X.-2147483648"));
    EXPECT_TRUE(F.CheckTamper("X.000"));

    // Expansion runs in order and stops when asked.
    std::vector<std::string> First;
    F.LoopList().ForEach([&](const std::string& Entry) {
        First.push_back(Entry);
        // False on the third entry ends the walk; without it the callback would run over two
        // billion times.
        return First.size() < 3;
    });
    EXPECT_EQ(First, (std::vector<std::string>{"X.001", "X.002", "X.003"}));
}

TEST(FilterList, expansionReachesTheTopOfTheRange) {
    TFilterList List;
    // The upper end is the largest 32-bit int, so a loop that steps an int past it before
    // comparing would overflow.
    List.Add("X", 2147483646, 2147483647);
    // A range whose start is above its end adds no entries, and 4, though between the two, is not
    // a member.
    List.Add("Y", 5, 3);
    EXPECT_EQ(Expand(List), (std::vector<std::string>{"X.2147483646", "X.2147483647"}));
    EXPECT_FALSE(List.Contains("Y.004"));
    List.Clear();
    EXPECT_TRUE(List.Empty());
    EXPECT_FALSE(List.Contains("X.2147483647"));
}
