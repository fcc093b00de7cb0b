// Code page 1251, UTF-16 and UTF-8 conversions shared by every platform. The
// system's ANSI code page itself lives in AnsiCodePage_<platform>.cpp.
#include "text/TextCodec.h"

#include "text/Utf8.h"

#include <array>
#include <cstdint>

namespace {

constexpr char32_t Replacement = ReplacementCharacter;

// Code page 1251, bytes 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 to U+044F in
// order. Byte 0x98 has no character in this code page: it decodes to U+FFFD,
// and nothing encodes to it.
constexpr std::array<char16_t, 64> Cp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

// Where char is signed, a byte such as 0xE0 reads as negative; the cast makes the range tests and
// table indexes below work on 0 to 255.
unsigned char ByteAt(std::string_view Text, std::size_t I) {
    return static_cast<unsigned char>(Text[I]);
}

} // namespace

// Bytes from 0xC0 up map by offset, so 0xC6 becomes 0x0410 + 6 = U+0416; 0x80 to 0xBF go through
// the table, where 0x88 gives U+20AC.
std::string Cp1251ToUtf8(std::string_view Bytes) {
    std::string Out;
    Out.reserve(Bytes.size() * 2);
    for (std::size_t I = 0; I < Bytes.size(); ++I) {
        const unsigned char B = ByteAt(Bytes, I);
        if (B < 0x80)
            Out += static_cast<char>(B);
        else if (B < 0xC0)
            AppendCodePoint(Out, Cp1251High[B - 0x80u]);
        else
            AppendCodePoint(Out, 0x0410u + (B - 0xC0u));
    }
    return Out;
}

std::string Utf8ToCp1251(std::string_view Text) {
    std::string Out;
    Out.reserve(Text.size());
    std::size_t I = 0;
    while (I < Text.size()) {
        // Moves `I` on by at least one byte even for ill-formed input, which is what ends this
        // loop.
        const char32_t C = NextCodePoint(Text, I);
        if (C < 0x80) {
            Out += static_cast<char>(C);
        } else if (C >= 0x0410 && C <= 0x044F) {
            Out += static_cast<char>(0xC0 + (C - 0x0410));
        } else {
            char Byte = '?';
            for (std::size_t K = 0; K < Cp1251High.size(); ++K) {
                // U+FFFD stands in the table at byte 0x98. Without the second test, a character
                // that failed to decode would be written as 0x98 instead of "?".
                if (Cp1251High[K] == C && C != Replacement) {
                    Byte = static_cast<char>(0x80 + K);
                    break;
                }
            }
            Out += Byte;
        }
    }
    return Out;
}

std::string Utf16ToUtf8(std::string_view Bytes, bool BigEndian) {
    std::string Out;
    Out.reserve(Bytes.size());
    // Rounds down, so `Unit` never reads past the end when the byte count is odd; the leftover
    // byte is answered for after the loop.
    const std::size_t Units = Bytes.size() / 2;
    auto Unit = [&](std::size_t K) -> char32_t {
        const unsigned char A = ByteAt(Bytes, 2 * K);
        const unsigned char B = ByteAt(Bytes, 2 * K + 1);
        return BigEndian ? char32_t((A << 8) | B) : char32_t((B << 8) | A);
    };
    for (std::size_t K = 0; K < Units; ++K) {
        const char32_t U = Unit(K);
        if (U >= 0xD800 && U <= 0xDBFF) {
            // A high surrogate without its low half gives one U+FFFD and leaves the next unit
            // unread: D83D 0041 becomes U+FFFD, then "A".
            if (K + 1 < Units) {
                const char32_t Next = Unit(K + 1);
                if (Next >= 0xDC00 && Next <= 0xDFFF) {
                    // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                    // U+1F600. The extra ++K skips the low half, which would otherwise be taken
                    // for an unpaired one.
                    AppendCodePoint(Out, 0x10000 + ((U - 0xD800) << 10) + (Next - 0xDC00));
                    ++K;
                    continue;
                }
            }
            AppendCodePoint(Out, Replacement);
        } else if (U >= 0xDC00 && U <= 0xDFFF) {
            AppendCodePoint(Out, Replacement);
        } else {
            AppendCodePoint(Out, U);
        }
    }
    if (Bytes.size() % 2 != 0)
        AppendCodePoint(Out, Replacement);
    return Out;
}

std::string SanitizeUtf8(std::string_view Bytes) {
    std::string Out;
    Out.reserve(Bytes.size());
    std::size_t I = 0;
    while (I < Bytes.size())
        AppendCodePoint(Out, NextCodePoint(Bytes, I));
    return Out;
}

// The mark is cut off before decoding because the decoders would keep it as a U+FEFF character.
// Text too short for a mark, empty included, goes to the ANSI conversion.
std::string DecodeTextFile(std::string_view Bytes) {
    if (Bytes.size() >= 3 && Bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return SanitizeUtf8(Bytes.substr(3));
    if (Bytes.size() >= 2 && Bytes.substr(0, 2) == "\xFF\xFE")
        return Utf16ToUtf8(Bytes.substr(2), false);
    if (Bytes.size() >= 2 && Bytes.substr(0, 2) == "\xFE\xFF")
        return Utf16ToUtf8(Bytes.substr(2), true);
    return AnsiToUtf8(Bytes);
}
