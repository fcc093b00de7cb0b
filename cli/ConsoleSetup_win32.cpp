#include "ConsoleSetup.h"

#include <windows.h>

#include <cstdlib>

namespace {

UINT SavedOutputCP = 0;
UINT SavedInputCP = 0;

// The console is shared with the programs started after this one: give it
// back the code pages it had.
void RestoreConsole() {
    if (SavedOutputCP != 0) {
        SetConsoleOutputCP(SavedOutputCP);
    }
    if (SavedInputCP != 0) {
        SetConsoleCP(SavedInputCP);
    }
}

} // namespace

void PrepareConsole() {
    SavedOutputCP = GetConsoleOutputCP();
    SavedInputCP = GetConsoleCP();
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
    std::atexit(RestoreConsole);
}
