// A Windows program that runs a command line the way a deployment tool runs
// an uninstall string or an msiexec command: handed to CreateProcess whole,
// not split into arguments first. The Wine stage runs it:
//
//   printf '%s' 'COMMAND LINE' | run_command_line.exe
//
// reads the command line (UTF-8) from its input, runs it, waits for it, and
// prints its exit code in full (a process's status seen from Linux keeps only
// the low 8 bits: msiexec's 1603 would read as 67). Exit status 1 when the
// command cannot be started.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

int main() {
    std::string Text;
    char Buffer[4096];
    DWORD Read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), Buffer, sizeof Buffer, &Read, nullptr) &&
           Read > 0) {
        Text.append(Buffer, Read);
    }
    while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r')) {
        Text.pop_back();
    }
    const int Size =
        MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0);
    std::vector<wchar_t> Line(static_cast<std::size_t>(Size) + 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Line.data(), Size);
    STARTUPINFOW Startup{};
    Startup.cb = sizeof Startup;
    PROCESS_INFORMATION Process{};
    if (!CreateProcessW(nullptr, Line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &Startup, &Process)) {
        std::fprintf(stderr, "cannot start the command: error %lu\n", GetLastError());
        return 1;
    }
    WaitForSingleObject(Process.hProcess, INFINITE);
    DWORD Code = 0;
    GetExitCodeProcess(Process.hProcess, &Code);
    CloseHandle(Process.hThread);
    CloseHandle(Process.hProcess);
    std::printf("%lu\n", Code);
    return 0;
}
