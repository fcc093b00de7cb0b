// The window icon and the refresh glyph, drawn by the program itself: the
// window needs no image decoding at start-up, and draw-images writes the same
// pictures to files for the desktop entry and the Windows resources.
#pragma once

#include <QImage>

// 128x128 times `Scale`, 32-bit colour: a radio antenna with rings of waves.
QImage DrawIcon(double Scale = 1.0);
// 16x16 times `Scale` (the screen's device pixel ratio): two blue arrows
// forming a circle, on white.
QImage DrawRefresh(double Scale = 1.0);
