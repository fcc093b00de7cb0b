// Tahoma on Windows: part of every installation.
#include "AppFonts.h"

void LoadApplicationFonts() {}
