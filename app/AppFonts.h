// Fonts the window is laid out for that the system may lack.
#pragma once

// Makes Tahoma, the font the window's layout is measured in, available to
// the window where the system's font configuration does not offer it but a
// copy is installed (on Linux, Wine's from the fonts-wine package, which
// covers Cyrillic). Call once the application object exists; without a copy
// the window falls back to a narrow sans font.
void LoadApplicationFonts();
