#include "tests/support/TestPlatform.h"

#include <windows.h>

bool UnderWine() {
    // Only Wine's ntdll has this export.
    const HMODULE Ntdll = GetModuleHandleW(L"ntdll.dll");
    return Ntdll && GetProcAddress(Ntdll, "wine_get_version");
}
