// Ordering of port names and the number they carry.
#include "serial/COMPortList.h"
#include "text/EConvertError.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using TNames = std::vector<std::string>;

// Title also becomes part of the test's name, so it must be unique and made of letters and digits
// only.
struct TSortCase {
    const char* Title;
    TNames Given;
    TNames Sorted;
};

// Names the case in test listings.
void PrintTo(const TSortCase& Case, std::ostream* Out) {
    *Out << Case.Title;
}

class SortCOMPortNamesTest : public ::testing::TestWithParam<TSortCase> {};

TEST_P(SortCOMPortNamesTest, ordersByNumber) {
    // A copy, because the parameter is const and the sort works in place.
    TNames Names = GetParam().Given;
    SortCOMPortNames(Names);
    EXPECT_EQ(Names, GetParam().Sorted);
}

// The number decides first and the alphabet second: both ports with 0 come before ttyS1, and ttyS0
// precedes ttyUSB0. 99999999999 does not fit an int, so that name goes to the end like one without
// digits, while 2147483647 still counts as a number.
INSTANTIATE_TEST_SUITE_P(
    Cases, SortCOMPortNamesTest,
    ::testing::Values(
        TSortCase{"numbersNotText", {"COM10", "COM2", "COM1"}, {"COM1", "COM2", "COM10"}},
        TSortCase{"virtualPortZeroFirst", {"COM1", "CNCA0", "COM3"}, {"CNCA0", "COM1", "COM3"}},
        TSortCase{"linuxPaths",
                  {"/dev/ttyS1", "/dev/ttyUSB0", "/dev/ttyACM10", "/dev/ttyS0"},
                  {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyS1", "/dev/ttyACM10"}},
        // Same number: the alphabetical order (letter case aside) stays, and
        // names equal but for case keep the order they came in.
        TSortCase{"sameNumberAlphabetical",
                  {"COM1", "cnca1", "com1", "CNCB1"},
                  {"cnca1", "CNCB1", "COM1", "com1"}},
        TSortCase{"leadingZeros", {"COM010", "COM9", "COM007"}, {"COM007", "COM9", "COM010"}},
        TSortCase{"namesWithoutDigitsLast",
                  {"Printer", "COM3", "aux", "COM1"},
                  {"COM1", "COM3", "aux", "Printer"}},
        TSortCase{"tooLongNumberLast",
                  {"COM99999999999", "COM2", "COM2147483647"},
                  {"COM2", "COM2147483647", "COM99999999999"}},
        TSortCase{"onlyNamesWithoutDigits", {"b", "A", "c"}, {"A", "b", "c"}},
        TSortCase{"empty", {}, {}}),
    [](const auto& Info) { return std::string(Info.param.Title); });

// Only the first unbroken run counts: "a12b34" gives 12, neither 34 nor 1234.
TEST(ExtractFirstNumber, takesTheFirstRunOfDigits) {
    EXPECT_EQ(ExtractFirstNumber("COM3"), 3);
    EXPECT_EQ(ExtractFirstNumber("a12b34"), 12);
    EXPECT_EQ(ExtractFirstNumber("/dev/ttyUSB0"), 0);
    EXPECT_EQ(ExtractFirstNumber("COM007"), 7);
    EXPECT_EQ(ExtractFirstNumber("x2147483647y"), INT_MAX);
    // Another script's digits are no digits: "COM" + ARABIC-INDIC DIGIT TWO + "5".
    EXPECT_EQ(ExtractFirstNumber("COM\xD9\xA2"
                                 "5"),
              5);
}

TEST(ExtractFirstNumber, raisesTheConversionErrorWithoutANumber) {
    struct TCase {
        std::string Name;
        std::string Message;
    };
    // Without an ASCII digit the message quotes an empty text. A run that is too big for an int is
    // quoted in full, and the search does not go on to a later run: the final 1 in
    // "COM99999999999x1" is not used instead.
    const TCase Cases[] = {
        {"", "'' is not a valid integer value"},
        {"Printer", "'' is not a valid integer value"},
        {"COM\xEF\xBC\x91", "'' is not a valid integer value"}, // FULLWIDTH DIGIT ONE
        {"COM2147483648", "'2147483648' is not a valid integer value"},
        {"COM99999999999x1", "'99999999999' is not a valid integer value"},
    };
    for (const TCase& Case : Cases) {
        try {
            ExtractFirstNumber(Case.Name);
            ADD_FAILURE() << "no error for " << Case.Name;
        } catch (const EConvertError& Error) {
            EXPECT_EQ(Error.what(), Case.Message) << Case.Name;
        }
    }
}

// The arguments after the list are indexes into it. Only numbers are compared, so COM2 and CNCA2
// are equal here although their names differ. A name without a number ranks after each numbered
// one, and two such names are equal, which leaves their order to the alphabet.
TEST(ComparePortNumbers, comparesFirstNumbers) {
    const TNames List = {"COM2", "COM10", "CNCA2", "aux", "Printer"};
    EXPECT_EQ(ComparePortNumbers(List, 0, 1), -1);
    EXPECT_EQ(ComparePortNumbers(List, 1, 0), 1);
    EXPECT_EQ(ComparePortNumbers(List, 0, 2), 0);
    EXPECT_EQ(ComparePortNumbers(List, 1, 3), -1);
    EXPECT_EQ(ComparePortNumbers(List, 3, 1), 1);
    EXPECT_EQ(ComparePortNumbers(List, 3, 4), 0);
}

} // namespace
