#include "cli/CommandLine.h"

#include "text/WideText.h"

#include <shellapi.h>

#include <cwchar>

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    int Count = 0;
    LPWSTR* Wide = CommandLineToArgvW(GetCommandLineW(), &Count);
    if (Wide == nullptr) {
        // Not to be expected; the ANSI arguments are better than none.
        return std::vector<std::string>(argv + 1, argv + argc);
    }
    std::vector<std::string> Arguments;
    for (int I = 1; I < Count; ++I) {
        // "/?" is how Windows programs are asked for their help.
        Arguments.push_back(std::wcscmp(Wide[I], L"/?") == 0 ? std::string("--help")
                                                             : WideToUtf8(Wide[I]));
    }
    LocalFree(Wide);
    return Arguments;
}
