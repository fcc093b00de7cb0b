// A Windows program that prints a Windows Installer package's summary
// information as msi.dll reads it, which is how Explorer's properties and
// inventory tools show it. The Wine stage runs it:
//
//   msi_summary.exe PACKAGE.msi
//
// prints one line a property, "NUMBER<TAB>TEXT" in UTF-8, for the title (2),
// subject (3), author (4), keywords (5), comments (6) and template (7).
// Exit status 1 when the package cannot be read.
#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <cstdio>
#include <string>
#include <vector>

int wmain(int Count, wchar_t** Arguments) {
    if (Count != 2) {
        std::fprintf(stderr, "usage: msi_summary.exe PACKAGE.msi\n");
        return 2;
    }
    MSIHANDLE Summary = 0;
    if (MsiGetSummaryInformationW(0, Arguments[1], 0, &Summary) != ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot read the summary information\n");
        return 1;
    }
    for (const UINT Property : {2U, 3U, 4U, 5U, 6U, 7U}) {
        UINT Type = 0;
        INT Number = 0;
        FILETIME Time{};
        std::vector<wchar_t> Text(4096, L'\0');
        DWORD Size = static_cast<DWORD>(Text.size());
        if (MsiSummaryInfoGetPropertyW(Summary, Property, &Type, &Number, &Time, Text.data(),
                                       &Size) != ERROR_SUCCESS) {
            Text[0] = L'\0';
        }
        const int Bytes =
            WideCharToMultiByte(CP_UTF8, 0, Text.data(), -1, nullptr, 0, nullptr, nullptr);
        std::string Utf8(static_cast<std::size_t>(Bytes > 0 ? Bytes : 1), '\0');
        WideCharToMultiByte(CP_UTF8, 0, Text.data(), -1, Utf8.data(), Bytes, nullptr, nullptr);
        std::printf("%u\t%s\n", Property, Utf8.c_str());
    }
    MsiCloseHandle(Summary);
    return 0;
}
