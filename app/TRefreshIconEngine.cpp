/*
 * Draws the refresh glyph at the pixel size wanted and keeps each drawing for the next repaint.
 * paint() turns its rectangle into device pixels and asks pixmap(), which draws on the first
 * request for a width and mode.
 */
#include "TRefreshIconEngine.h"

#include "TAppImages.h"

#include <QApplication>
#include <QBitmap>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <cmath>

QPixmap TRefreshIconEngine::pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State) {
    // The shorter side decides, so 24 by 20 draws 20 pixels; an empty size still gives 1.
    const int Width = std::max(1, std::min(Size.width(), Size.height()));
    QPixmap& Drawn = FDrawn[{Width, static_cast<int>(Mode)}];
    if (Drawn.isNull()) {
        // The glyph is drawn on white, which shows as transparent.
        QPixmap Glyph = QPixmap::fromImage(DrawRefresh(Width / 16.0));
        Glyph.setMask(Glyph.createMaskFromColor(Qt::white));
        if (Mode != QIcon::Normal && QApplication::style()) {
            QStyleOption Option;
            Option.palette = QApplication::palette();
            Glyph = QApplication::style()->generatedIconPixmap(Mode, Glyph, &Option);
        }
        Drawn = Glyph;
    }
    return Drawn;
}

void TRefreshIconEngine::paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode,
                               QIcon::State State) {
    const qreal Ratio = Painter->device() ? Painter->device()->devicePixelRatio() : 1.0;
    const QSize Device(static_cast<int>(std::lround(Rect.width() * Ratio)),
                       static_cast<int>(std::lround(Rect.height() * Ratio)));
    QPixmap Glyph = pixmap(Device, Mode, State);
    // Set on a copy; the kept pixmap stays in plain device pixels.
    Glyph.setDevicePixelRatio(Ratio);
    Painter->drawPixmap(Rect.topLeft(), Glyph);
}
