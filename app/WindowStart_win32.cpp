// Windows always has a desktop to open a window on. A window program has no
// standard streams of its own unless they were redirected: the text goes to
// them, else to the console of the program that started it (cmd, say),
// else into a message box.
#include "app/WindowStart.h"

#include "text/WideText.h"

#include <windows.h>

std::string MissingDisplay(const std::vector<std::string>&) {
    return {};
}

void TellUser(const std::string& Text, bool Error) {
    HANDLE Out = GetStdHandle(Error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    bool Own = false;
    if ((Out == nullptr || Out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        Out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
        Own = Out != INVALID_HANDLE_VALUE;
    }
    if (Out != nullptr && Out != INVALID_HANDLE_VALUE) {
        DWORD Mode = 0;
        DWORD Written = 0;
        if (GetConsoleMode(Out, &Mode)) {
            // A console takes UTF-16, whatever its code page.
            std::wstring Wide = Utf8ToWide(Text);
            WriteConsoleW(Out, Wide.data(), static_cast<DWORD>(Wide.size()), &Written, nullptr);
        } else {
            WriteFile(Out, Text.data(), static_cast<DWORD>(Text.size()), &Written, nullptr);
        }
        if (Own)
            CloseHandle(Out);
        return;
    }
    MessageBoxW(nullptr, Utf8ToWide(Text).c_str(), L"detector-setup",
                MB_OK | (Error ? MB_ICONERROR : MB_ICONINFORMATION));
}
