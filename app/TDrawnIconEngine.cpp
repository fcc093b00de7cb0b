/*
 * Draws an icon at the pixel size asked and caches the result by width and mode. Painting converts
 * the target rectangle to device pixels, fetches the pixmap through that same cache and tags it
 * with the screen's ratio, so it is not scaled a second time.
 */
#include "app/TDrawnIconEngine.h"

#include <QApplication>
#include <QBitmap>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

TDrawnIconEngine::TDrawnIconEngine(TDraw Draw, int DesignSize, bool WhiteIsTransparent,
                                   QList<QSize> Sizes)
    : FDraw(Draw), FDesignSize(DesignSize), FWhiteIsTransparent(WhiteIsTransparent),
      FSizes(std::move(Sizes)) {}

QPixmap TDrawnIconEngine::pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State) {
    // The shorter side decides, and an empty size still gives one pixel: 48x32 yields 32, which is
    // scale 2 for a design size of 16.
    const int Width = std::max(1, std::min(Size.width(), Size.height()));
    // A missing key inserts a null pixmap, which marks the picture as not yet drawn.
    QPixmap& Drawn = FDrawn[{Width, static_cast<int>(Mode)}];
    if (Drawn.isNull()) {
        QPixmap Picture = QPixmap::fromImage(FDraw(static_cast<double>(Width) / FDesignSize));
        if (FWhiteIsTransparent)
            Picture.setMask(Picture.createMaskFromColor(Qt::white));
        if (Mode != QIcon::Normal && QApplication::style()) {
            QStyleOption Option;
            Option.palette = QApplication::palette();
            Picture = QApplication::style()->generatedIconPixmap(Mode, Picture, &Option);
        }
        Drawn = Picture;
    }
    return Drawn;
}

void TDrawnIconEngine::paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode,
                             QIcon::State State) {
    const qreal Ratio = Painter->device() ? Painter->device()->devicePixelRatio() : 1.0;
    const QSize Device(static_cast<int>(std::lround(Rect.width() * Ratio)),
                       static_cast<int>(std::lround(Rect.height() * Ratio)));
    QPixmap Picture = pixmap(Device, Mode, State);
    // Set on a copy, so the cached pixmap keeps its own ratio.
    Picture.setDevicePixelRatio(Ratio);
    Painter->drawPixmap(Rect.topLeft(), Picture);
}

QList<QSize> TDrawnIconEngine::availableSizes(QIcon::Mode, QIcon::State) {
    return FSizes;
}
