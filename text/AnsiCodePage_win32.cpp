// The ANSI code page on Windows: whatever the system is set to (CP_ACP),
// converted through UTF-16.
#include "text/TextCodec.h"

#include <windows.h>

#include <limits>

namespace {

std::wstring Widen(std::string_view Bytes, UINT CodePage) {
    if (Bytes.empty() || Bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return {};
    const int Size = static_cast<int>(Bytes.size());
    const int Length = MultiByteToWideChar(CodePage, 0, Bytes.data(), Size, nullptr, 0);
    if (Length <= 0)
        return {};
    std::wstring Wide(static_cast<std::size_t>(Length), L'\0');
    MultiByteToWideChar(CodePage, 0, Bytes.data(), Size, Wide.data(), Length);
    return Wide;
}

std::string Narrow(const std::wstring& Wide, UINT CodePage) {
    if (Wide.empty() || Wide.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return {};
    const int Size = static_cast<int>(Wide.size());
    // UTF-8 accepts no default character (also when it is the ANSI page);
    // for any other page it is "?".
    const bool Utf8 = CodePage == CP_UTF8 || (CodePage == CP_ACP && GetACP() == CP_UTF8);
    const char* Default = Utf8 ? nullptr : "?";
    const int Length =
        WideCharToMultiByte(CodePage, 0, Wide.data(), Size, nullptr, 0, Default, nullptr);
    if (Length <= 0)
        return {};
    std::string Out(static_cast<std::size_t>(Length), '\0');
    WideCharToMultiByte(CodePage, 0, Wide.data(), Size, Out.data(), Length, Default, nullptr);
    return Out;
}

} // namespace

std::string AnsiToUtf8(std::string_view Bytes) {
    return Narrow(Widen(Bytes, CP_ACP), CP_UTF8);
}

std::string Utf8ToAnsi(std::string_view Text) {
    return Narrow(Widen(SanitizeUtf8(Text), CP_UTF8), CP_ACP);
}
