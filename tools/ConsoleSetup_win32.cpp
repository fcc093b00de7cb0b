/*
 * Switches the console's output and input code pages to UTF-8.
 */
#include "ConsoleSetup.h"

#include <windows.h>

void PrepareConsole() {
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
}
