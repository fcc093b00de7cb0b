/*
 * Decodes, encodes, counts, cuts and measures UTF-8 text. Reading rests on one decoder that takes
 * a byte position and moves it forward, so the loops here advance by whole characters and agree on
 * where an ill-formed sequence ends. Cutting functions return views into the caller's text, which
 * must outlive them. Those that work from the end first list the character starts going forward,
 * then choose among them. Widths come from two sorted range tables, with control characters
 * counted as zero when a text is measured.
 */
#include "text/Utf8.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

unsigned char ByteAt(std::string_view Text, std::size_t I) {
    return static_cast<unsigned char>(Text[I]);
}

// NextCodePoint drops this result, since `C` already holds U+FFFD on failure; CompleteLength needs
// it to tell a broken character from one still arriving.
enum class TDecoded { Whole, Invalid, Unfinished };

// Decodes the sequence at `I` as NextCodePoint does, and says whether it was
// a whole character, an ill-formed one, or the valid start of one that the
// text ends inside.
TDecoded Decode(std::string_view Text, std::size_t& I, char32_t& C) {
    // The lead byte is consumed before any test, so every call makes progress; `I` must be inside
    // the text.
    const unsigned char Lead = ByteAt(Text, I++);
    // Set first so that each early return below leaves U+FFFD in `C`.
    C = ReplacementCharacter;
    if (Lead < 0x80) {
        C = Lead;
        return TDecoded::Whole;
    }
    int Extra = 0;
    char32_t Value = 0;
    unsigned char Low = 0x80; // allowed range of the second byte
    unsigned char High = 0xBF;
    // Leads 0xC0 and 0xC1 could only begin overlong forms, so they end in the Invalid branch along
    // with stray continuation bytes and 0xF5 to 0xFF.
    if (Lead >= 0xC2 && Lead <= 0xDF) {
        Extra = 1;
        Value = Lead & 0x1Fu;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
        Extra = 2;
        Value = Lead & 0x0Fu;
        if (Lead == 0xE0)
            Low = 0xA0; // no overlong forms
        if (Lead == 0xED)
            High = 0x9F; // no surrogates
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        Extra = 3;
        Value = Lead & 0x07u;
        if (Lead == 0xF0)
            Low = 0x90;
        if (Lead == 0xF4)
            High = 0x8F; // nothing above U+10FFFF
    } else {
        return TDecoded::Invalid;
    }
    for (int K = 0; K < Extra; ++K) {
        if (I >= Text.size())
            return TDecoded::Unfinished;
        const unsigned char B = ByteAt(Text, I);
        const unsigned char Min = K == 0 ? Low : 0x80;
        const unsigned char Max = K == 0 ? High : 0xBF;
        // The offending byte is not consumed, so the next call starts on it: E2 82 41 reads as one
        // U+FFFD, then "A". For ED A0 80 the second byte exceeds 0x9F, and the three bytes give
        // three U+FFFD.
        if (B < Min || B > Max)
            return TDecoded::Invalid;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        Value = (Value << 6) | (B & 0x3Fu);
        ++I;
    }
    C = Value;
    return TDecoded::Whole;
}

struct TRange {
    char32_t First;
    char32_t Last;
};

// Characters a terminal draws over the one before (nonspacing and
// enclosing marks of the common scripts, the general combining blocks,
// variation selectors), Hangul vowels and finals that join the syllable
// before, and invisible format characters.
constexpr TRange ZeroWidth[] = {
    {0x00AD, 0x00AD},   {0x0300, 0x036F},   {0x0483, 0x0489},   {0x0591, 0x05BD},
    {0x05BF, 0x05BF},   {0x05C1, 0x05C2},   {0x05C4, 0x05C5},   {0x05C7, 0x05C7},
    {0x0610, 0x061A},   {0x061C, 0x061C},   {0x064B, 0x065F},   {0x0670, 0x0670},
    {0x06D6, 0x06DC},   {0x06DF, 0x06E4},   {0x06E7, 0x06E8},   {0x06EA, 0x06ED},
    {0x0711, 0x0711},   {0x0730, 0x074A},   {0x07A6, 0x07B0},   {0x07EB, 0x07F3},
    {0x0816, 0x082D},   {0x0859, 0x085B},   {0x08D3, 0x0902},   {0x093A, 0x093A},
    {0x093C, 0x093C},   {0x0941, 0x0948},   {0x094D, 0x094D},   {0x0951, 0x0957},
    {0x0962, 0x0963},   {0x0E31, 0x0E31},   {0x0E34, 0x0E3A},   {0x0E47, 0x0E4E},
    {0x1160, 0x11FF},   {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},   {0x200B, 0x200F},
    {0x202A, 0x202E},   {0x2060, 0x2064},   {0x20D0, 0x20FF},   {0x302A, 0x302D},
    {0x3099, 0x309A},   {0xD7B0, 0xD7FF},   {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},
    {0xFEFF, 0xFEFF},   {0x1D167, 0x1D169}, {0x1D173, 0x1D182}, {0xE0000, 0xE007F},
    {0xE0100, 0xE01EF},
};

// East Asian wide and fullwidth characters, and the emoji drawn wide.
constexpr TRange Wide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x3029},
    {0x302E, 0x303E},   {0x3041, 0x3098},   {0x309B, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
    {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},
    {0x16FE0, 0x16FE4}, {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004},
    {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251},
    {0x1F300, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393},
    {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4},
    {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D},
    {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC},
    {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC},
    {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF},
    {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// `Ranges` must be sorted and must not overlap. The search finds the first range that begins after
// `C`, so only the one before it can hold `C`: for U+0301 in ZeroWidth it stops at 0x0483 and
// tests 0x0300 to 0x036F. A new entry has to go in its sorted place.
template <std::size_t N> bool InRanges(const TRange (&Ranges)[N], char32_t C) {
    const auto* After = std::upper_bound(std::begin(Ranges), std::end(Ranges), C,
                                         [](char32_t V, const TRange& R) { return V < R.First; });
    return After != std::begin(Ranges) && C <= std::prev(After)->Last;
}

// Where each character of `Text` begins, and the text's end.
std::vector<std::size_t> Boundaries(std::string_view Text) {
    std::vector<std::size_t> Starts;
    for (std::size_t I = 0; I < Text.size();) {
        Starts.push_back(I);
        NextCodePoint(Text, I);
    }
    // The closing entry makes Starts.size() - 1 the character count, and gives callers a valid
    // start for an empty ending. Empty text yields just {0}.
    Starts.push_back(Text.size());
    return Starts;
}

// Turns the -1 of control characters into 0; cast to std::size_t by the callers, it would become a
// huge width.
int Columns(char32_t C) {
    return std::max(0, CharacterColumns(C));
}

} // namespace

char32_t NextCodePoint(std::string_view Text, std::size_t& I) {
    char32_t C = 0;
    Decode(Text, I, C);
    return C;
}

// Surrogates and values above U+10FFFF are not checked for, so callers must keep them out. U+0416
// becomes D0 96: 0xC0 | 0x10, then 0x80 | 0x16.
void AppendCodePoint(std::string& Out, char32_t C) {
    if (C < 0x80) {
        Out += static_cast<char>(C);
    } else if (C < 0x800) {
        Out += static_cast<char>(0xC0 | (C >> 6));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += static_cast<char>(0xE0 | (C >> 12));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (C >> 18));
        Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    }
}

std::size_t CharacterCount(std::string_view Text) {
    std::size_t Count = 0;
    for (std::size_t I = 0; I < Text.size(); ++Count)
        NextCodePoint(Text, I);
    return Count;
}

std::string_view FirstCharacters(std::string_view Text, std::size_t Count) {
    std::size_t I = 0;
    for (std::size_t Taken = 0; Taken < Count && I < Text.size(); ++Taken)
        NextCodePoint(Text, I);
    return Text.substr(0, I);
}

std::string_view LastCharacters(std::string_view Text, std::size_t Count) {
    const std::vector<std::size_t> Starts = Boundaries(Text);
    const std::size_t Characters = Starts.size() - 1;
    // Without the std::min, a `Count` above the number of characters would wrap the index; with it
    // the whole text is returned.
    return Text.substr(Starts[Characters - std::min(Count, Characters)]);
}

std::string_view CutToBytes(std::string_view Text, std::size_t Bytes) {
    std::size_t End = 0;
    for (std::size_t I = 0; I < Text.size();) {
        NextCodePoint(Text, I);
        // Tested before `End` moves, so the character that crosses the limit is left out: "aж" cut
        // to 2 bytes gives "a", as "ж" would end at byte 3.
        if (I > Bytes)
            break;
        End = I;
    }
    return Text.substr(0, End);
}

std::size_t CompleteLength(std::string_view Text) {
    // A character is at most four bytes: only its last lead byte can begin
    // one still unfinished.
    const std::size_t From = Text.size() > 4 ? Text.size() - 4 : 0;
    // Walks back over continuation bytes to the last byte that is not one, and decodes only from
    // there. For "a" E2 82 it stops at index 1, finds the character unfinished and returns 1. If
    // the bytes looked at are all continuation bytes, the text counts as whole.
    for (std::size_t Start = Text.size(); Start-- > From;) {
        if ((ByteAt(Text, Start) & 0xC0) == 0x80)
            continue;
        std::size_t I = Start;
        char32_t C = 0;
        return Decode(Text, I, C) == TDecoded::Unfinished ? Start : Text.size();
    }
    return Text.size();
}

int CharacterColumns(char32_t C) {
    if (C < 0x20 || (C >= 0x7F && C < 0xA0))
        return -1;
    // Below U+0300 the tables hold only U+00AD, so this answers for Latin text without a search.
    if (C < 0x300)
        return C == 0xAD ? 0 : 1;
    if (InRanges(ZeroWidth, C))
        return 0;
    return InRanges(Wide, C) ? 2 : 1;
}

std::size_t DisplayColumns(std::string_view Text) {
    std::size_t Width = 0;
    for (std::size_t I = 0; I < Text.size();)
        Width += static_cast<std::size_t>(Columns(NextCodePoint(Text, I)));
    return Width;
}

std::string_view FirstColumns(std::string_view Text, std::size_t Width) {
    std::size_t Used = 0;
    std::size_t End = 0;
    for (std::size_t I = 0; I < Text.size();) {
        Used += static_cast<std::size_t>(Columns(NextCodePoint(Text, I)));
        // A wide character that would cross the limit is dropped, so the result can be a column
        // short. Marks after the last fitting character add 0 and stay with it.
        if (Used > Width)
            break;
        End = I;
    }
    return Text.substr(0, End);
}

std::string_view LastColumns(std::string_view Text, std::size_t Width) {
    const std::vector<std::size_t> Starts = Boundaries(Text);
    // From the end back, while the characters still fit; then forward past
    // marks that would begin it.
    std::size_t Used = 0;
    std::size_t K = Starts.size() - 1;
    // `K` indexes the first character kept. Zero-width characters always fit, so the walk can stop
    // just after a base character whose marks it has already taken.
    while (K > 0) {
        std::size_t I = Starts[K - 1];
        const auto Each = static_cast<std::size_t>(Columns(NextCodePoint(Text, I)));
        if (Used + Each > Width)
            break;
        Used += Each;
        --K;
    }
    // Drops those orphaned marks: with width 1, "b" U+0301 "c" first keeps U+0301 and "c", then
    // only "c". The bound stops before the closing entry, where there is nothing to decode.
    while (K + 1 < Starts.size()) {
        std::size_t I = Starts[K];
        if (Columns(NextCodePoint(Text, I)) != 0)
            break;
        ++K;
    }
    return Text.substr(Starts[K]);
}
