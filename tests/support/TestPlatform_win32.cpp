#include "tests/support/TestPlatform.h"

#include <windows.h>

#include <dbt.h>

bool UnderWine() {
    // Only Wine's ntdll has this export.
    const HMODULE Ntdll = GetModuleHandleW(L"ntdll.dll");
    return Ntdll && GetProcAddress(Ntdll, "wine_get_version");
}

void AnnouncePortChange(const std::string&) {
    // The watches' message-only windows, one after another.
    HWND Window = nullptr;
    while ((Window = FindWindowExW(HWND_MESSAGE, Window, L"DetectorSetupPortWatch", nullptr)))
        SendMessageW(Window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
}
