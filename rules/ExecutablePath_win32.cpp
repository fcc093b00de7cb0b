// The executable's folder from GetModuleFileNameW.
#include "rules/ExecutablePath.h"

#include <windows.h>

#include <limits>

std::string ExecutableDirectory() {
    std::wstring Buffer(MAX_PATH, L'\0');
    DWORD Length = 0;
    for (;;) {
        Length = GetModuleFileNameW(nullptr, Buffer.data(), static_cast<DWORD>(Buffer.size()));
        if (Length == 0)
            return {};
        if (Length < Buffer.size())
            break;
        if (Buffer.size() >= 32768) // the longest path Windows knows
            return {};
        Buffer.resize(Buffer.size() * 2); // cut short: try a bigger buffer
    }
    Buffer.resize(Length);
    const auto Slash = Buffer.find_last_of(L"\\/");
    if (Slash == std::wstring::npos)
        return {};
    // A drive's root keeps its backslash: "C:" alone would mean the current
    // folder of drive C.
    Buffer.resize(Slash == 2 && Buffer[1] == L':' ? Slash + 1 : Slash);
    if (Buffer.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return {};
    const int Size = static_cast<int>(Buffer.size());
    const int Bytes =
        WideCharToMultiByte(CP_UTF8, 0, Buffer.data(), Size, nullptr, 0, nullptr, nullptr);
    if (Bytes <= 0)
        return {};
    std::string Out(static_cast<std::size_t>(Bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, Buffer.data(), Size, Out.data(), Bytes, nullptr, nullptr);
    return Out;
}
