// A Windows program that stands in for the uninstaller of an installed copy
// that reports success but leaves something in the way of what the installer
// writes next (as another program could, in the moment between). The Wine
// stage puts it in the place of an installed uninstall.exe:
//
//   DS_TEST_IN_THE_WAY=PATH uninstall.exe /S _?=FOLDER
//
// deletes the file PATH (as an uninstaller deletes its Start-menu entries),
// makes a folder in its place and exits 0, removing nothing else. Exit
// status 1 when DS_TEST_IN_THE_WAY is not set or the folder cannot be made.
#include <windows.h>

#include <cstdio>

int main() {
    wchar_t Path[MAX_PATH];
    const DWORD Length = GetEnvironmentVariableW(L"DS_TEST_IN_THE_WAY", Path, MAX_PATH);
    if (Length == 0 || Length >= MAX_PATH) {
        std::fputs("DS_TEST_IN_THE_WAY is not set\n", stderr);
        return 1;
    }
    DeleteFileW(Path);
    if (!CreateDirectoryW(Path, nullptr)) {
        std::fprintf(stderr, "cannot make %ls: error %lu\n", Path, GetLastError());
        return 1;
    }
    return 0;
}
