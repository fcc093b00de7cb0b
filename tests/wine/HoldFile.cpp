// A Windows program that keeps a file open the way another program (a virus
// scanner, a backup, an editor) may: shared for reading and writing but not
// for deletion, so that the file can be written but neither renamed nor
// deleted. The Wine stage runs it against the installers:
//
//   hold_file.exe PATH
//
// opens (or creates) PATH, prints "held" and keeps it open until its input
// ends. Exit status 1 when PATH cannot be opened.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int Argc, wchar_t** Argv) {
    if (Argc != 2) {
        std::fputs("usage: hold_file PATH\n", stderr);
        return 2;
    }
    const HANDLE File = CreateFileW(Argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (File == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open %ls: error %lu\n", Argv[1], GetLastError());
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    char Buffer[256];
    DWORD Read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), Buffer, sizeof Buffer, &Read, nullptr) &&
           Read > 0) {
    }
    CloseHandle(File);
    return 0;
}
