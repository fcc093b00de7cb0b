// The refresh glyph as an icon drawn for the size asked, in device pixels:
// sharp at any scale of the screen (150 %, 200 %), where a 16-pixel picture
// would be blurred by scaling.
#pragma once

#include <QIconEngine>
#include <QPixmap>

#include <map>
#include <utility>

class TRefreshIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override;
    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override;
    QIconEngine* clone() const override { return new TRefreshIconEngine(*this); }

private:
    // Drawn pixmaps by their width in device pixels and mode.
    std::map<std::pair<int, int>, QPixmap> FDrawn;
};
