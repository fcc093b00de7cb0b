// The rules text: lines, items, sections and the lists they give.
#include "rules/FilterUnit.h"
#include "text/EConvertError.h"
#include "text/TextCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TStrings = std::vector<std::string>;

// Collects the entries in the order the list hands them out, so the comparisons below also cover
// order and duplicates.
TStrings Expand(const TFilterList& List) {
    TStrings Entries;
    List.ForEach([&](const std::string& Entry) {
        Entries.push_back(Entry);
        return true;
    });
    return Entries;
}

// Input and expected parts, used for splitting into lines and for splitting a value into items.
struct TSplitCase {
    std::string Text;
    TStrings Parts;
};

} // namespace

TEST(RuleText, linesBreakAtCrLfAndCrLf) {
    // CR LF counts as one break, but LF CR as two. In "a\r\r\nb" the first CR ends "a" and the CR
    // LF after it ends an empty line. A break at the very end opens no further line, so "a\r\n"
    // gives one line and "a\n\n" gives two. The case with a NUL needs its explicit length of 5,
    // since a plain literal would end at the NUL; the NUL stays inside its line.
    const TSplitCase Cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\r\n", {"a"}},
        {"a\n\n", {"a", ""}},
        {"\r\n", {""}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r\n\r\nx", {"", "", "x"}},
        {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
    };
    for (const TSplitCase& Case : Cases) {
        // PrintToString escapes CR, LF and NUL, so a failing case can be read in the output.
        SCOPED_TRACE("text: " + testing::PrintToString(Case.Text));
        EXPECT_EQ(SplitLines(Case.Text), Case.Parts);
    }
}

TEST(RuleText, itemsSplitLikeNonStrictDelimitedText) {
    // Blanks and commas both separate items, but only commas make empty ones: "1 3" gives two
    // items, "1,,3" three. A quote is special only where an item begins, so 1"2 stays whole, while
    // "1"2 ends an item at the closing quote and starts another. Inside quotes a doubled quote
    // stands for one, and a missing closing quote is accepted.
    const TSplitCase Cases[] = {
        {"", {}},
        {"   ", {}},
        {"1", {"1"}},
        {"1,3,5..7", {"1", "3", "5..7"}},
        {"1, 3", {"1", "3"}},
        {"1 3", {"1", "3"}},
        {"\t1\t,\t3\t", {"1", "3"}},
        {"1,,3", {"1", "", "3"}},
        {"1, ,3", {"1", "", "3"}},
        {",1", {"", "1"}},
        {"1,", {"1", ""}},
        {"1, ", {"1"}}, // the comma is not the last character
        {",", {"", ""}},
        {" , ", {""}},
        {"\"1\",\"2..3\"", {"1", "2..3"}},
        {"\"1 2\"", {"1 2"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"\"\"", {""}},
        {"\"\"\"\"", {"\""}},
        {"\"5", {"5"}},
        {"\"a\"\"b", {"a\"b"}},
        {"\"", {""}},
        {"\"1\"2", {"1", "2"}},
        {"1\"2", {"1\"2"}},
        {"\" 5\" ,6", {" 5", "6"}},
        {"Тест,ё", {"Тест", "ё"}},
        {std::string("1\0,,x", 5), {"1"}},
        {std::string("1,\0", 3), {"1", ""}}, // the NUL ends the value: the comma is last
    };
    for (const TSplitCase& Case : Cases) {
        SCOPED_TRACE("value: " + testing::PrintToString(Case.Text));
        EXPECT_EQ(SplitRuleItems(Case.Text), Case.Parts);
    }
}

namespace {

// For a case with an error, Loop and Tamper hold the entries that remain after the parse has
// stopped.
struct TRulesCase {
    const char* Title;
    std::string Text;
    TStrings Loop = {};
    TStrings Tamper = {};
    std::string Error = {}; // empty: the text parses
};

// Writes the [TAMPER] header even when no tamper rules are given, because a text without it yields
// two empty lists.
std::string Rules(const std::string& Loop, const std::string& Tamper = "") {
    return "[LOOP]\r\n" + Loop + "\r\n[TAMPER]\r\n" + Tamper;
}

// Cut to 255 characters this is 254 zeros and a 1, so the range 1..1 gives X.001 alone. Uncut, the
// number would be 12 and the range would give twelve entries. It must stay above RulesCases, which
// uses it while being initialised.
const std::string Long255 = std::string(254, '0') + "12"; // 256 characters

// Each text is parsed from the last header of its kind, so rules under an earlier [LOOP] are
// dropped. Items become numbers one at a time, and entries found before a bad item stay. An
// unquoted blank splits "1.. 2" into "1.." and "2", and the first fails on its empty last number;
// in quotes the same text is the range 1 to 2. Hexadecimal fills 32 bits, so $FFFFFFFF is -1,
// while decimal 2147483648 is an error. "1..2..3" splits at the first dots only, hence the message
// names '2..3'.
const TRulesCase RulesCases[] = {
    {"worked example",
     Rules("TQH3.001=1,3,5..7", "TQH3.001=7"),
     {"TQH3.001.001", "TQH3.001.003", "TQH3.001.005", "TQH3.001.006", "TQH3.001.007"},
     {"TQH3.001.007"}},
    {"padding and sign",
     Rules("X=1000,0,-5,-1000,2147483647,-2147483648"),
     {"X.1000", "X.000", "X.-005", "X.-1000", "X.2147483647", "X.-2147483648"}},
    {"backward range adds nothing", Rules("X=5..3,4..4"), {"X.004"}},
    {"range across zero", Rules("X=-2..1"), {"X.-002", "X.-001", "X.000", "X.001"}},
    {"hex numbers",
     Rules("X=$10,x11,0X12,-$1,$FFFFFFFF,$FE..$100"),
     {"X.016", "X.017", "X.018", "X.-001", "X.-001", "X.254", "X.255", "X.256"}},
    {"blank after the dots", Rules("X=\"1.. 2\""), {"X.001", "X.002"}},
    {"blank splits a range", Rules("X=1.. 2"), {}, {}, "'' is not a valid integer value"},
    {"last number cut at 255 characters", Rules("X=1.." + Long255), {"X.001"}},
    {"name taken verbatim", Rules("X = 1\r\n a.B=2\r\nТест=3"), {"X .001", " a.B.002", "Тест.003"}},
    {"empty name", Rules("=1"), {".001"}},
    {"blanks separate items", Rules("X=1 3\r\nY=\t4 ,\t5"), {"X.001", "X.003", "Y.004", "Y.005"}},
    {"quoted items",
     Rules("X=\"1\",\"2..3\",\" 4\",\"5"),
     {"X.001", "X.002", "X.003", "X.004", "X.005"}},
    {"empty and blank values", Rules("X=\r\nY=   \r\nZ=1, "), {"Z.001"}},
    {"NUL ends the value", Rules(std::string("X=1\0,,x", 7)), {"X.001"}},
    {"duplicates stay", Rules("X=1..2,1"), {"X.001", "X.002", "X.001"}},
    {"lines without = add nothing", Rules("no equals here\r\n\r\n* 5\r\nX=1"), {"X.001"}},
    {"lines before [LOOP] are ignored",
     "Y=1\r\n* X=2\r\n" + Rules("X=3", "Y=4"),
     {"X.003"},
     {"Y.004"}},
    {"headers in any case, blanks around",
     "  [loop] \r\nA=1\r\n\t[Tamper]\x01\r\nB=2",
     {"A.001"},
     {"B.002"}},
    {"comment repeating a header is no header",
     "* [LOOP]\r\n[LOOP]\r\nA=1\r\n* [TAMPER] comment\r\n[LOOP] x\r\nB=2\r\n[TAMPER]\r\nC=3",
     {"A.001", "B.002"},
     {"C.003"}},
    {"no [TAMPER]: both empty", "[LOOP]\r\nA=1\r\nB=2", {}, {}},
    {"no [LOOP]: both empty", "[TAMPER]\r\nA=1", {}, {}},
    {"no headers at all", "A=1", {}, {}},
    {"[TAMPER] first gives the same lists",
     "[TAMPER]\r\nB=2\r\n\r\n[LOOP]\r\nA=1",
     {"A.001"},
     {"B.002"}},
    {"last of each header counts",
     "[LOOP]\r\nA=1\r\n[TAMPER]\r\nB=2\r\n[LOOP]\r\nC=3\r\n[TAMPER]\r\nD=4",
     {"C.003"},
     {"D.004"}},
    {"repeated [LOOP] before [TAMPER]",
     "[LOOP]\r\nA=1\r\n[LOOP]\r\nB=2\r\n[TAMPER]\r\nC=3",
     {"B.002"},
     {"C.003"}},
    {"empty sections", "[LOOP]\r\n[TAMPER]", {}, {}},

    {"letters", Rules("X=abc"), {}, {}, "'abc' is not a valid integer value"},
    {"two commas", Rules("X=1,,3"), {"X.001"}, {}, "'' is not a valid integer value"},
    {"comma at the end", Rules("X=1,"), {"X.001"}, {}, "'' is not a valid integer value"},
    {"comma at the start", Rules("X=,1"), {}, {}, "'' is not a valid integer value"},
    {"bad first number", Rules("X=a..5"), {}, {}, "'a' is not a valid integer value"},
    {"bad last number", Rules("X=1..b"), {}, {}, "'b' is not a valid integer value"},
    {"no first number", Rules("X=..5"), {}, {}, "'' is not a valid integer value"},
    {"blank before the dots", Rules("X=1 ..3"), {"X.001"}, {}, "'' is not a valid integer value"},
    {"two ranges in one", Rules("X=1..2..3"), {}, {}, "'2..3' is not a valid integer value"},
    {"second =", Rules("A=1\r\nX=1=2\r\nB=3"), {"A.001"}, {}, "'1=2' is not a valid integer value"},
    {"quoted blank", Rules("X=\"1 2\""), {}, {}, "'1 2' is not a valid integer value"},
    {"quoted quote", Rules("X=\"1\"\"2\""), {}, {}, "'1\"2' is not a valid integer value"},
    {"trailing blank inside quotes",
     Rules("X=\"5 \""),
     {},
     {},
     "'5 ' is not a valid integer value"},
    {"binary", Rules("X=0b1"), {}, {}, "'0b1' is not a valid integer value"},
    {"decimal overflow",
     Rules("X=1..2147483648"),
     {},
     {},
     "'2147483648' is not a valid integer value"},
    {"long last number shown by its beginning",
     Rules("X=1.." + std::string(300, 'a')),
     {},
     {},
     "'" + std::string(40, 'a') + "…' is not a valid integer value"},
    {"error in tamper after good loop: what came before stays",
     Rules("A=1..3", "B=2\r\nC=4,x,5\r\nD=3"),
     {"A.001", "A.002", "A.003"},
     {"B.002", "C.004"},
     "'x' is not a valid integer value"},
    {"error in loop: the tamper section is not read",
     Rules("A=1\r\nB=2..x\r\nC=3", "D=4"),
     {"A.001"},
     {},
     "'x' is not a valid integer value"},
    {"first error of the text is named",
     "[TAMPER]\r\nB=bad1\r\n[LOOP]\r\nA=bad2",
     {},
     {},
     "'bad1' is not a valid integer value"},
    {"[TAMPER] first: stops in the order of the text",
     "[TAMPER]\r\nB=2\r\n[LOOP]\r\nA=1,bad",
     {"A.001"},
     {"B.002"},
     "'bad' is not a valid integer value"},
};

} // namespace

TEST(RuleText, parsesRulesIntoLists) {
    for (const TRulesCase& Case : RulesCases) {
        SCOPED_TRACE(Case.Title);
        TFilter F;
        // Start from full lists, so a case that should empty them shows it.
        F.SetLines(SplitLines(Cp1251ToUtf8(BuiltInRulesBytes())));
        F.ParseFilter();
        // Proves that the lists were filled before the case starts. Otherwise a parse that forgets
        // to clear them would pass the cases that expect nothing.
        ASSERT_FALSE(F.LoopList().Empty());

        // SetLines only replaces the text; the lists change with the next ParseFilter.
        F.SetLines(SplitLines(Case.Text));
        if (Case.Error.empty()) {
            EXPECT_NO_THROW(F.ParseFilter());
        } else {
            // Caught by hand rather than with EXPECT_THROW, because the message has to be compared
            // too. An exception of another type leaves the test and fails it.
            try {
                F.ParseFilter();
                ADD_FAILURE() << "no conversion error";
            } catch (const EConvertError& E) {
                EXPECT_EQ(E.what(), Case.Error);
            }
        }
        // Checked after errors as well, since what a stopped parse leaves behind is part of the
        // expected result.
        EXPECT_EQ(Expand(F.LoopList()), Case.Loop);
        EXPECT_EQ(Expand(F.TamperList()), Case.Tamper);
    }
}

// The padding counts digits without the sign, so -5 becomes -005, and longer numbers are never
// cut. INT32_MIN is included because its positive value does not fit into 32 signed bits, so
// negating it as an int would overflow. In the last check the name contains a NUL, which must not
// end it: three characters of name, the dot and three digits make 7.
TEST(RuleText, entryFormatPadsToThreeDigits) {
    EXPECT_EQ(FormatFirmwareEntry("X", -5), "X.-005");
    EXPECT_EQ(FormatFirmwareEntry("X", 0), "X.000");
    EXPECT_EQ(FormatFirmwareEntry("X", 42), "X.042");
    EXPECT_EQ(FormatFirmwareEntry("X", 1000), "X.1000");
    EXPECT_EQ(FormatFirmwareEntry("X", INT32_MIN), "X.-2147483648");
    EXPECT_EQ(FormatFirmwareEntry(std::string("a\0b", 3), 1), std::string("a\0b.001", 7));
}
