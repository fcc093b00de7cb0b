// The UTF-16 bytes of a text, in either byte order, with or without its
// byte-order mark.
#pragma once

#include <string>

inline std::string Utf16Bytes(const std::u16string& Text, bool BigEndian, bool WithMark = false) {
    std::string Bytes;
    if (WithMark) {
        Bytes = BigEndian ? "\xFE\xFF" : "\xFF\xFE";
    }
    for (const char16_t Unit : Text) {
        const char High = static_cast<char>(Unit >> 8);
        const char Low = static_cast<char>(Unit & 0xFF);
        Bytes += BigEndian ? High : Low;
        Bytes += BigEndian ? Low : High;
    }
    return Bytes;
}
