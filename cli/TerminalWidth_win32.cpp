#include "cli/TerminalWidth.h"

#include <windows.h>

// A console says nothing when it is resized: its width is asked each time.
int ErrorTerminalColumns() {
    const HANDLE Err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD Mode = 0;
    if (Err == INVALID_HANDLE_VALUE || Err == nullptr || GetConsoleMode(Err, &Mode) == 0) {
        return 0;
    }
    CONSOLE_SCREEN_BUFFER_INFO Info{};
    if (GetConsoleScreenBufferInfo(Err, &Info) == 0 || Info.srWindow.Right <= Info.srWindow.Left) {
        return 80;
    }
    return Info.srWindow.Right - Info.srWindow.Left + 1;
}
