// Tahoma on Windows: part of every installation.
#include "app/AppFonts.h"

void LoadApplicationFonts() {}
