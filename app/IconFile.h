// A Windows icon file (.ico) holding one picture in each of several sizes,
// so that Windows shows each size as drawn instead of scaling one down.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

// The icon file of `Pictures` (square, at most 256 pixels each), in their
// order: each under 256 pixels a 32-bit bitmap with its alpha channel and
// the mask older readers take, the 256-pixel one compressed as PNG, as
// Windows' own icons keep it. Empty when a picture cannot be stored.
QByteArray IconFileBytes(const QList<QImage>& Pictures);
