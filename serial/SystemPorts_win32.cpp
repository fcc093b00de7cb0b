// The system's serial ports on Windows: the values of the serial-comm device
// map in the registry, whose data are the port names (COM3 and so on).
#include "serial/COMPortList.h"

#include "text/WideText.h"

#include <utility>

namespace {

// The longest value name the registry allows, with its terminating zero.
constexpr DWORD MaxValueName = 16384;

// The names of all values of `Key`, in the order the registry gives them.
std::vector<std::wstring> ValueNames(HKEY Key) {
    std::vector<std::wstring> Names;
    std::wstring Name(MaxValueName, L'\0');
    for (DWORD Index = 0;; ++Index) {
        DWORD Length = MaxValueName;
        const LONG Result =
            RegEnumValueW(Key, Index, Name.data(), &Length, nullptr, nullptr, nullptr, nullptr);
        if (Result == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (Result != ERROR_SUCCESS) {
            break;
        }
        Names.emplace_back(Name.data(), Length);
    }
    return Names;
}

// The string data of the value `Name`; false when it has none.
bool ReadString(HKEY Key, const std::wstring& Name, std::wstring& Text) {
    DWORD Type = 0;
    DWORD Bytes = 0;
    LONG Result = RegQueryValueExW(Key, Name.c_str(), nullptr, &Type, nullptr, &Bytes);
    // The value may grow between asking its size and reading it.
    for (int Attempt = 0; Attempt < 3 && Result == ERROR_SUCCESS; ++Attempt) {
        if (Type != REG_SZ && Type != REG_EXPAND_SZ) {
            return false;
        }
        // Room for a terminating zero the stored data may lack.
        std::wstring Data(Bytes / sizeof(wchar_t) + 1, L'\0');
        DWORD Size = static_cast<DWORD>(Data.size() * sizeof(wchar_t));
        Result = RegQueryValueExW(Key, Name.c_str(), nullptr, &Type,
                                  reinterpret_cast<BYTE*>(Data.data()), &Size);
        if (Result == ERROR_MORE_DATA) {
            Bytes = Size;
            Result = ERROR_SUCCESS;
            continue;
        }
        if (Result != ERROR_SUCCESS || (Type != REG_SZ && Type != REG_EXPAND_SZ)) {
            return false;
        }
        Data.resize(Size / sizeof(wchar_t));
        const std::size_t End = Data.find(L'\0');
        if (End != std::wstring::npos) {
            Data.resize(End);
        }
        Text = std::move(Data);
        return true;
    }
    return false;
}

} // namespace

std::vector<std::string> ListSystemCOMPorts() {
    std::vector<std::string> Ports;
    HKEY Key = nullptr;
    // A machine without serial ports has no such key: an empty list.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &Key) !=
        ERROR_SUCCESS) {
        return Ports;
    }
    for (const std::wstring& Name : ValueNames(Key)) {
        std::wstring Port;
        if (ReadString(Key, Name, Port)) {
            Ports.push_back(WideToUtf8(Port));
        }
    }
    RegCloseKey(Key);
    return Ports;
}
