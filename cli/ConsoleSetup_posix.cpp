#include "ConsoleSetup.h"

// Terminals here take UTF-8 as it is.
void PrepareConsole() {}
