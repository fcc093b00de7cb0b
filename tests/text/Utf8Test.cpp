// UTF-8 character by character: decoding, counting, cutting and the width
// a terminal gives a text, on well-formed and ill-formed texts.
#include "text/Utf8.h"
#include "text/TextCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string Zh = "ж";             // 2 bytes, 1 column
const std::string Euro = "€";           // 3 bytes, 1 column
const std::string Han = "日";           // 3 bytes, 2 columns
const std::string Smile = "\U0001F600"; // 4 bytes, 2 columns
const std::string Acute = "\u0301";     // combining, 0 columns

TEST(Utf8, decodesEachCharacterAndReadsIllFormedOnesAsOneReplacement) {
    const struct {
        const char* Title;
        std::string Text;
        std::vector<char32_t> CodePoints;
    } Cases[] = {
        {"ASCII and every length", "a" + Zh + Euro + Smile, {'a', 0x436, 0x20AC, 0x1F600}},
        {"a lone continuation byte", "\x80x", {0xFFFD, 'x'}},
        {"a lead cut by the end", "x\xE2\x82", {'x', 0xFFFD}},
        {"a lead cut by another character", "\xE2\x82x", {0xFFFD, 'x'}},
        {"an overlong form", "\xC0\xAF", {0xFFFD, 0xFFFD}},
        {"overlong three bytes", "\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"a surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"the highest", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"a zero byte", std::string("\0a", 2), {0, 'a'}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Title);
        std::vector<char32_t> Got;
        std::string Again;
        for (std::size_t I = 0; I < C.Text.size();) {
            Got.push_back(NextCodePoint(C.Text, I));
            AppendCodePoint(Again, Got.back());
        }
        EXPECT_EQ(Got, C.CodePoints);
        EXPECT_EQ(CharacterCount(C.Text), C.CodePoints.size());
        EXPECT_EQ(Again, SanitizeUtf8(C.Text));
    }
}

// Counting and cutting by characters and by bytes never splits one.
TEST(Utf8, takesAndCutsWholeCharacters) {
    const std::string Text = "TQH3." + Zh + Euro + Smile + "7"; // 5 + 2 + 3 + 4 + 1 bytes
    const struct {
        std::size_t Limit;
        std::string First; // FirstCharacters
        std::string Last;  // LastCharacters
        std::string Cut;   // CutToBytes
    } Cases[] = {
        {0, "", "", ""},
        {1, "T", "7", "T"},
        {5, "TQH3.", "." + Zh + Euro + Smile + "7", "TQH3."},
        {6, "TQH3." + Zh, "3." + Zh + Euro + Smile + "7", "TQH3."},
        {7, "TQH3." + Zh + Euro, "H3." + Zh + Euro + Smile + "7", "TQH3." + Zh},
        {9, Text, Text, "TQH3." + Zh},
        {10, Text, Text, "TQH3." + Zh + Euro},
        {13, Text, Text, "TQH3." + Zh + Euro},
        {14, Text, Text, "TQH3." + Zh + Euro + Smile},
        {15, Text, Text, Text},
        {100, Text, Text, Text},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Limit);
        EXPECT_EQ(FirstCharacters(Text, C.Limit), C.First);
        EXPECT_EQ(LastCharacters(Text, C.Limit), C.Last);
        EXPECT_EQ(CutToBytes(Text, C.Limit), C.Cut);
    }
    // An ill-formed byte is a character of its own, kept whole.
    EXPECT_EQ(CutToBytes("ab\xFF" + Zh, 3), "ab\xFF");
    EXPECT_EQ(FirstCharacters("\xFF\xFE"
                              "x",
                              2),
              "\xFF\xFE");
}

// A buffer ending inside a character keeps that character back.
TEST(Utf8, completeLengthLeavesOnlyABegunCharacter) {
    // (Appended to a string rather than a literal: GCC 12's -Wrestrict
    // misreads a literal put in front of a short string in a Release build.)
    const std::string A = "a";
    const struct {
        std::string Text;
        std::size_t Whole;
    } Cases[] = {
        {"", 0},
        {"abc", 3},
        {A + Zh, 3},
        {"a\xD0", 1},
        {A + Euro.substr(0, 2), 1},
        {A + Smile.substr(0, 3), 1},
        {A + Smile, 5},
        {"a\x80\x80", 3},    // continuation bytes without a lead: whole
        {"a\xC0", 2},        // a byte that begins nothing
        {"a\xE2x", 3},       // cut by another character: ill-formed, whole
        {"\xF0\x9F\x98", 0}, // all of it begun
        {"\x80\x80\x80\x80\xE2", 4},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(::testing::PrintToString(C.Text));
        EXPECT_EQ(CompleteLength(C.Text), C.Whole);
    }
}

TEST(Utf8, measuresColumnsAsATerminalDrawsThem) {
    const struct {
        std::string Text;
        std::size_t Columns;
    } Cases[] = {
        {"", 0},          {"/dev/ttyUSB0", 12},          {"Жду ответа", 10}, {Han + "本語", 6},
        {"ｔｔｙ", 6},                                                    // fullwidth Latin
        {"ｶﾅ", 2},                                                        // halfwidth katakana
        {"한국", 4},      {"e" + Acute + "x", 2},        {"a\u200Bb", 2}, // zero width space
        {"a\u00ADb", 2},                                                  // soft hyphen
        {Smile + "!", 3}, {"a\tb\x1B[2Jc\x7F\u0085", 6}, // control characters have no width
        {"\xFF", 1},                                     // shown as U+FFFD
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(DisplayColumns(C.Text), C.Columns);
    }
    EXPECT_EQ(CharacterColumns('\t'), -1);
    EXPECT_EQ(CharacterColumns(0x9B), -1);
    EXPECT_EQ(CharacterColumns(0xA0), 1);
    EXPECT_EQ(CharacterColumns(0x303F), 1);
    EXPECT_EQ(CharacterColumns(0x3000), 2);
    EXPECT_EQ(CharacterColumns(0x20000), 2);
}

// Cut by columns, a wide character is never split and a combining mark
// stays with its letter.
TEST(Utf8, takesColumnsFromEitherEnd) {
    const std::string Text = "ab" + Han + "e" + Acute + "cd"; // 2 + 2 + 1 + 2 columns
    const struct {
        std::size_t Columns;
        std::string First;
        std::string Last;
    } Cases[] = {
        {0, "", ""},
        {1, "a", "d"},
        {2, "ab", "cd"},
        {3, "ab", "e" + Acute + "cd"},
        {4, "ab" + Han, "e" + Acute + "cd"},
        {5, "ab" + Han + "e" + Acute, Han + "e" + Acute + "cd"},
        {6, "ab" + Han + "e" + Acute + "c", "b" + Han + "e" + Acute + "cd"},
        {7, Text, Text},
        {50, Text, Text},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Columns);
        EXPECT_EQ(FirstColumns(Text, C.Columns), C.First);
        EXPECT_EQ(LastColumns(Text, C.Columns), C.Last);
        EXPECT_LE(DisplayColumns(FirstColumns(Text, C.Columns)), C.Columns);
    }
    // A mark whose letter does not fit goes with it.
    EXPECT_EQ(LastColumns(Han + Acute + "x", 1), "x");
}

} // namespace
