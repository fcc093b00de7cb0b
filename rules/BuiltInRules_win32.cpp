// The built-in rules text on Windows: the raw-data resource "SetRules" of the
// program's own module (resources/windows/detector-setup.rc).
#include "rules/FilterUnit.h"

#include <windows.h>

#include <stdexcept>

std::string BuiltInRulesBytes() {
    const LPCWSTR RawData = MAKEINTRESOURCEW(10); // RT_RCDATA
    HRSRC Info = FindResourceW(nullptr, L"SetRules", RawData);
    HGLOBAL Data = Info != nullptr ? LoadResource(nullptr, Info) : nullptr;
    const void* Bytes = Data != nullptr ? LockResource(Data) : nullptr;
    if (Bytes == nullptr) {
        throw std::runtime_error("Ресурс SetRules не найден");
    }
    return std::string(static_cast<const char*>(Bytes), SizeofResource(nullptr, Info));
}
