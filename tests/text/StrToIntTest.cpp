/*
 * Holds the integer conversion to its exact syntax and to the exact wording of its error. One
 * table pairs texts with their value or with nothing, and a single loop puts each row through both
 * entry points: TryStrToInt, which reports failure by its result, and StrToInt, which throws
 * EConvertError. A second test checks how the message quotes the refused text, including where a
 * long one is cut.
 */
#include "text/StrToInt.h"
#include "text/EConvertError.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace {

struct TIntCase {
    std::string Text;
    std::optional<int> Value; // nothing: not a valid integer
};

// The rows at the limits pin the overflow check: for 2147483648 the last digit is refused because
// 214748364 exceeds (2147483647 - 8) / 10 = 214748363, while the negative limit is one larger and
// lets -2147483648 through.
const TIntCase IntCases[] = {
    {"0", 0},
    {"7", 7},
    {"007", 7},
    {"+5", 5},
    {"-5", -5},
    {"   42", 42},
    {"2147483647", INT_MAX},
    {"-2147483648", INT_MIN},
    {"00000000002147483647", INT_MAX},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"99999999999", std::nullopt},
    {"$10", 16},
    {"$ff", 255},
    {"$Ff", 255},
    {"x1F", 31},
    {"X1f", 31},
    {"0x1F", 31},
    {"0X1f", 31},
    {"-$10", -16},
    {"+$10", 16},
    {"-0x10", -16},
    {"  $A", 10},
    {"$7FFFFFFF", INT_MAX},
    {"$80000000", INT_MIN},
    {"$FFFFFFFF", -1},
    {"-$FFFFFFFF", 1},
    {"$00000000FF", 255},
    {"$100000000", std::nullopt},
    {"$FFFFFFFFF", std::nullopt},
    {"", std::nullopt},
    {" ", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {"$", std::nullopt},
    {"x", std::nullopt},
    {"0x", std::nullopt},
    {"$G", std::nullopt},
    {"$-1", std::nullopt},
    {"0$1", std::nullopt},
    {"00x1", std::nullopt},
    {"12 ", std::nullopt},
    {"1 2", std::nullopt},
    {"- 5", std::nullopt},
    {"+-5", std::nullopt},
    {"\t5", std::nullopt},
    {"0b101", std::nullopt},
    {"1e3", std::nullopt},
    {"1.0", std::nullopt},
    {"abc", std::nullopt},
    {std::string("1\0", 2), std::nullopt},
    {"\xD9\xA1", std::nullopt}, // ARABIC-INDIC DIGIT ONE
};

} // namespace

TEST(StrToInt, acceptsExactlyThePlatformSyntax) {
    for (const TIntCase& Case : IntCases) {
        SCOPED_TRACE("text: '" + Case.Text + "'");
        // No row expects 12345, so a success that never wrote Value would fail the comparison.
        int Value = 12345;
        const bool Ok = TryStrToInt(Case.Text, Value);
        ASSERT_EQ(Ok, Case.Value.has_value());
        if (Case.Value) {
            EXPECT_EQ(Value, *Case.Value);
            EXPECT_EQ(StrToInt(Case.Text), *Case.Value);
        } else {
            EXPECT_THROW(StrToInt(Case.Text), EConvertError);
        }
    }
}

TEST(StrToInt, errorQuotesTheOffendingText) {
    EXPECT_EQ(InvalidIntegerMessage("abc"), "'abc' is not a valid integer value");
    EXPECT_EQ(InvalidIntegerMessage(""), "'' is not a valid integer value");
    // A long text is shown by its first forty characters, counted as
    // characters, not bytes.
    const std::string Forty(ShownTextLength, 'x');
    EXPECT_EQ(InvalidIntegerMessage(Forty), "'" + Forty + "' is not a valid integer value");
    EXPECT_EQ(InvalidIntegerMessage(Forty + "y" + std::string(10 << 20, 'z')),
              "'" + Forty + "…' is not a valid integer value");
    std::string Cyrillic;
    // One letter more than is shown: at forty that is 41 letters in 82 bytes, of which the first
    // 80 stay.
    for (std::size_t I = 0; I <= ShownTextLength; ++I)
        Cyrillic += "Ж";
    std::string Shown = "'";
    Shown += Cyrillic.substr(0, 2 * ShownTextLength);
    Shown += "…' is not a valid integer value";
    EXPECT_EQ(InvalidIntegerMessage(Cyrillic), Shown);
    try {
        // The parser skips the leading blank and stops at the inner one, yet the message must
        // quote both.
        StrToInt(" 1 2");
        FAIL() << "no error raised";
    } catch (const EConvertError& E) {
        EXPECT_STREQ(E.what(), "' 1 2' is not a valid integer value");
    }
}
