// The Windows Installer package's check for running copies (its custom
// action CheckRunning, stored in the package, never installed): before an
// installation, upgrade or removal changes anything (right after
// InstallValidate), it looks in each folder
// named on its command line for detector-setup.exe and
// detector-setup-cli.exe, and ends with status 1 when either is held open
// against writing (a running program), so that msiexec refuses (1603) and
// nothing changes, as the NSIS installer refuses with its exit code 4.
// Without it, Windows Installer would replace the files at the next restart
// (3010).
//
//   running-check.exe "FOLDER\." ...
//
// (A folder is written with "\." after it so that its trailing backslash
// does not escape the closing quote; a folder "." is an empty property and
// is skipped.) Status 0: nothing of the program runs from these folders.
#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int Count = 0;
    wchar_t** Arguments = CommandLineToArgvW(GetCommandLineW(), &Count);
    if (Arguments == nullptr) {
        return 2;
    }
    int Status = 0;
    for (int I = 1; I < Count && Status == 0; ++I) {
        const std::wstring Folder = Arguments[I];
        if (Folder.empty() || Folder == L".") {
            continue;
        }
        for (const wchar_t* Name : {L"detector-setup.exe", L"detector-setup-cli.exe"}) {
            const std::wstring Path = Folder + L"\\" + Name;
            const HANDLE File = CreateFileW(Path.c_str(), GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (File != INVALID_HANDLE_VALUE) {
                CloseHandle(File);
            } else if (GetLastError() == ERROR_SHARING_VIOLATION ||
                       GetLastError() == ERROR_LOCK_VIOLATION) {
                Status = 1;
            }
        }
    }
    LocalFree(Arguments);
    return Status;
}
