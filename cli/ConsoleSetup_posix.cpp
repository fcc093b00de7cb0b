#include "cli/ConsoleSetup.h"

// Terminals, files and pipes here take UTF-8 as it is.
void PrepareConsole() {}
