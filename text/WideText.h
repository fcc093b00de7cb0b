// UTF-8 and UTF-16 conversions for the Win32 calls of the serial backend.
#pragma once

#include <string>
#include <string_view>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

inline std::wstring Utf8ToWide(std::string_view Text) {
    // MultiByteToWideChar fails on a length of 0, so empty text is answered here.
    if (Text.empty()) {
        return {};
    }
    const int Length = static_cast<int>(Text.size());
    // The first call only measures; the second fills a buffer of that size. As the length is
    // passed explicitly, no terminator is counted or written.
    const int Needed = MultiByteToWideChar(CP_UTF8, 0, Text.data(), Length, nullptr, 0);
    if (Needed <= 0) {
        return {};
    }
    std::wstring Wide(static_cast<std::size_t>(Needed), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, Text.data(), Length, Wide.data(), Needed);
    return Wide;
}

inline std::string WideToUtf8(std::wstring_view Text) {
    if (Text.empty()) {
        return {};
    }
    const int Length = static_cast<int>(Text.size());
    const int Needed =
        WideCharToMultiByte(CP_UTF8, 0, Text.data(), Length, nullptr, 0, nullptr, nullptr);
    // A failed conversion returns an empty string, the same as empty input, so callers cannot tell
    // them apart by the result.
    if (Needed <= 0) {
        return {};
    }
    std::string Narrow(static_cast<std::size_t>(Needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, Text.data(), Length, Narrow.data(), Needed, nullptr, nullptr);
    return Narrow;
}
