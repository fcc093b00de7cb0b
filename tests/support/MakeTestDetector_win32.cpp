#include "TRemoteTestDetector.h"

#include <cstdlib>

#include <windows.h>

std::unique_ptr<TTestDetector> MakeTestDetector(std::string& Reason) {
    const char* Port = std::getenv("DS_TEST_DETECTOR_PORT");
    const char* Control = std::getenv("DS_TEST_DETECTOR_CONTROL");
    if (Port && *Port && Control && *Control)
        return std::make_unique<TRemoteTestDetector>(Port, Control);
    Reason = "no simulated detector: run detector-sim --control on a machine whose "
             "pseudo-terminals this system sees as COM ports (as under Wine), and name "
             "them in DS_TEST_DETECTOR_PORT and DS_TEST_DETECTOR_CONTROL";
    return nullptr;
}

bool SecondOpenRefused(std::string& Reason) {
    // Only Wine's ntdll has this export.
    const HMODULE Ntdll = GetModuleHandleW(L"ntdll.dll");
    if (Ntdll && GetProcAddress(Ntdll, "wine_get_version")) {
        Reason = "Wine opens a COM port again while it is open: it does not enforce the "
                 "no-sharing open";
        return false;
    }
    return true;
}
