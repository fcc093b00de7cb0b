/*
 * Checks the conversions between UTF-8 and code page 1251, UTF-16 and the ANSI code page, and the
 * decoding of a whole file by its byte-order mark. Expected bytes are mostly written as escapes,
 * and Utf16Bytes builds the UTF-16 input in either order. The cases share one rule: what cannot be
 * read becomes U+FFFD, and what code page 1251 cannot hold becomes a question mark.
 */
#include "text/TextCodec.h"
#include "tests/support/Utf16Bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string Fffd = "\xEF\xBF\xBD";

} // namespace

TEST(TextCodec, cp1251CyrillicRoundTrip) {
    // "Привет, Ёжик №5 — «ок»" in code page 1251.
    const std::string Bytes = "\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xE6\xE8\xEA \xB9"
                              "5 \x97 \xAB\xEE\xEA\xBB";
    const std::string Text = "Привет, Ёжик №5 — «ок»";
    EXPECT_EQ(Cp1251ToUtf8(Bytes), Text);
    EXPECT_EQ(Utf8ToCp1251(Text), Bytes);
    // The whole alphabet both ways, in order.
    std::string Alphabet;
    // These 64 bytes are А to я without Ё and ё, which code page 1251 keeps elsewhere (Ё is 0xA8).
    for (int B = 0xC0; B <= 0xFF; ++B)
        Alphabet += static_cast<char>(B);
    EXPECT_EQ(Cp1251ToUtf8(Alphabet), "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
                                      "абвгдежзийклмнопрстуфхцчшщъыьэюя");
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(Alphabet)), Alphabet);
}

TEST(TextCodec, cp1251EveryDefinedByteSurvives) {
    std::string All;
    for (int B = 0; B < 256; ++B) {
        // 0x98 would come back as "?" and break the comparison, so it is checked separately below.
        if (B != 0x98)
            All += static_cast<char>(B);
    }
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(All)), All);
    EXPECT_EQ(Cp1251ToUtf8("\x80\x88\xB9\xA0"), "Ђ€№\xC2\xA0");
    // 0x98 has no character: it reads as U+FFFD, which writes back as "?".
    EXPECT_EQ(Cp1251ToUtf8("\x98"), Fffd);
    EXPECT_EQ(Utf8ToCp1251(Fffd), "?");
}

TEST(TextCodec, cp1251LacksBecomeQuestionMarks) {
    EXPECT_EQ(Utf8ToCp1251("a日b"), "a?b");
    EXPECT_EQ(Utf8ToCp1251("\xF0\x9F\x98\x80"), "?"); // one astral character
    EXPECT_EQ(Utf8ToCp1251("\xFF"
                           "\xD0"),
              "??"); // bytes that are not UTF-8
}

TEST(TextCodec, utf16BothOrdersWithSurrogates) {
    // U+1F600 takes two UTF-16 units, D83D and DE00, which must join into one four-byte character.
    const std::u16string Text = u"Тест A\U0001F600";
    const std::string Utf8 = "Тест A\xF0\x9F\x98\x80";
    EXPECT_EQ(Utf16ToUtf8(Utf16Bytes(Text, false), false), Utf8);
    EXPECT_EQ(Utf16ToUtf8(Utf16Bytes(Text, true), true), Utf8);
    // Unpaired surrogates and a trailing odd byte.
    EXPECT_EQ(Utf16ToUtf8(Utf16Bytes(u"a\xD800"
                                     "b",
                                     false),
                          false),
              "a" + Fffd + "b");
    EXPECT_EQ(Utf16ToUtf8(Utf16Bytes(u"\xDC00", false), false), Fffd);
    EXPECT_EQ(Utf16ToUtf8(Utf16Bytes(u"\xD800", false), false), Fffd);
    // The bytes 41 00 make the letter A; the third has no partner and reads as U+FFFD. The length
    // is given because the text holds a zero byte.
    EXPECT_EQ(Utf16ToUtf8(std::string("A\0B", 3), false), "A" + Fffd);
}

TEST(TextCodec, sanitizeReplacesIllFormedUtf8) {
    EXPECT_EQ(SanitizeUtf8("ok Ё \xF0\x9F\x98\x80"), "ok Ё \xF0\x9F\x98\x80");
    EXPECT_EQ(SanitizeUtf8("\xC0\x80"), Fffd + Fffd);                    // overlong
    // ED may only be followed by 80 to 9F, so ED A0 begins no character and each byte is replaced
    // alone. E2 82 below is a proper beginning and gets one replacement for both bytes.
    EXPECT_EQ(SanitizeUtf8("\xED\xA0\x80"), Fffd + Fffd + Fffd);         // surrogate
    EXPECT_EQ(SanitizeUtf8("\xF4\x90\x80\x80").size(), 4 * Fffd.size()); // above U+10FFFF
    EXPECT_EQ(SanitizeUtf8("a\xE2\x82"), "a" + Fffd);                    // cut short
    EXPECT_EQ(SanitizeUtf8("\xE2\x82"
                           "b"),
              Fffd + "b");
}

TEST(TextCodec, byteOrderMarkSelectsDecodingAndIsDropped) {
    EXPECT_EQ(DecodeTextFile("\xEF\xBB\xBF"
                             "Ёж=1"),
              "Ёж=1");
    EXPECT_EQ(DecodeTextFile("\xFF\xFE" + Utf16Bytes(u"Ёж=1", false)), "Ёж=1");
    EXPECT_EQ(DecodeTextFile("\xFE\xFF" + Utf16Bytes(u"Ёж=1", true)), "Ёж=1");
    EXPECT_EQ(DecodeTextFile("\xFF\xFE"), "");
    // No mark (or half of one): 8-bit text in the ANSI code page.
    EXPECT_EQ(DecodeTextFile("\xA8\xE6=1"), AnsiToUtf8("\xA8\xE6=1"));
    // Two of the mark's three bytes count as text. The expected side calls AnsiToUtf8 because the
    // ANSI page on Windows depends on the system.
    EXPECT_EQ(DecodeTextFile("\xEF\xBB"
                             "A"),
              AnsiToUtf8("\xEF\xBB"
                         "A"));
    EXPECT_EQ(DecodeTextFile(""), "");
}

#ifndef _WIN32
// Outside Windows the ANSI code page is 1251.
TEST(TextCodec, ansiIsCp1251OutsideWindows) {
    EXPECT_EQ(AnsiToUtf8("\xA8\xE6"), "Ёж");
    EXPECT_EQ(Utf8ToAnsi("Ёж日"), "\xA8\xE6?");
}
#endif
