// An icon drawn by the program for the size asked, in device pixels: sharp
// at any scale of the screen (150 %, 200 %), where a picture of one size
// would be blurred by scaling, and nothing is drawn until a size is asked.
#pragma once

#include <QIconEngine>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSize>

#include <map>
#include <utility>

class TDrawnIconEngine : public QIconEngine {
public:
    // Draws the picture `Scale` times its design size.
    using TDraw = QImage (*)(double Scale);

    // `DesignSize`: the picture's width at scale 1. `WhiteIsTransparent`:
    // the picture is drawn on white, which shows as transparent. `Sizes`:
    // the sizes offered to the system (for a window icon).
    TDrawnIconEngine(TDraw Draw, int DesignSize, bool WhiteIsTransparent, QList<QSize> Sizes = {});

    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override;
    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override;
    QList<QSize> availableSizes(QIcon::Mode Mode, QIcon::State State) override;
    QIconEngine* clone() const override { return new TDrawnIconEngine(*this); }

private:
    TDraw FDraw;
    int FDesignSize;
    bool FWhiteIsTransparent;
    QList<QSize> FSizes;
    // Drawn pixmaps by their width in device pixels and mode.
    std::map<std::pair<int, int>, QPixmap> FDrawn;
};
