/*
 * Wraps the drawing functions in icon engines, each owned by the QIcon it is passed to, and picks
 * the font family from those installed.
 */
#include "app/WindowLook.h"

#include "app/TAppImages.h"
#include "app/TDrawnIconEngine.h"

#include <QFontDatabase>
#include <QSize>
#include <QString>

QIcon WindowIcon() {
    return QIcon(new TDrawnIconEngine(
        DrawIcon, 128, false,
        {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64)}));
}

QIcon RefreshGlyph() {
    return QIcon(new TDrawnIconEngine(DrawRefresh, 16, true));
}

QFont WindowFont(int PixelSize) {
    const QString Tahoma = QStringLiteral("Tahoma");
    QFont Font(QFontDatabase::families().contains(Tahoma)
                   ? Tahoma
                   : QStringLiteral("DejaVu Sans Condensed"));
    // Pixels, not points: the size does not change with the screen's DPI.
    Font.setPixelSize(PixelSize);
    Font.setStyleHint(QFont::SansSerif);
    return Font;
}
