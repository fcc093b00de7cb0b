// What the program's windows share of their look: the window icon, the
// refresh glyph and the font their layouts are measured in.
#pragma once

#include <QFont>
#include <QIcon>

// The window icon, drawn for each size the system asks for (window frame,
// task bar, task switcher). Sizes up to 64 pixels are offered: the desktop's
// launchers take the installed 128-pixel picture, and drawing that size at
// start-up would cost more than the whole window's text.
QIcon WindowIcon();

// The refresh glyph, drawn at the screen's own pixel size.
QIcon RefreshGlyph();

// Tahoma at `PixelSize`; where it is missing a narrow sans font keeps the
// captions within their places. One family, not a list: the fonts after the
// first would make every font of the window ask the font configuration for
// its whole list of fallbacks before the first frame, where one family's
// fallbacks are looked up only for a character it lacks.
QFont WindowFont(int PixelSize);
