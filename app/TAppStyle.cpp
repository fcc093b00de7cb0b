#include "app/TAppStyle.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <qdrawutil.h>

#include <algorithm>

namespace {

// The frame's corner and edges, darkening the window colour by these
// fractions of 239 (the shade of Fusion's window face): an outer line, an
// inner line and the face, with softened corners. Mirrored to a 7x7 piece
// whose middle row and column stretch.
constexpr int Corner[4][4] = {
    {10, 30, 27, 24},
    {31, 18, 9, 7},
    {27, 8, 3, 3},
    {24, 7, 3, 3},
};

QPixmap DrawGroupFrame() {
    QImage Piece(7, 7, QImage::Format_ARGB32_Premultiplied);
    for (int Y = 0; Y < 7; ++Y)
        for (int X = 0; X < 7; ++X) {
            const int Shade = Corner[std::min(Y, 6 - Y)][std::min(X, 6 - X)];
            Piece.setPixel(X, Y, qRgba(0, 0, 0, Shade * 255 / 239));
        }
    return QPixmap::fromImage(Piece);
}

} // namespace

TAppStyle::TAppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void TAppStyle::InstallOver(QApplication& Application) {
    if (Application.style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0)
        QApplication::setStyle(new TAppStyle);
}

void TAppStyle::drawPrimitive(PrimitiveElement Element, const QStyleOption* Option,
                              QPainter* Painter, const QWidget* Widget) const {
    if (Element != PE_FrameGroupBox) {
        QProxyStyle::drawPrimitive(Element, Option, Painter, Widget);
        return;
    }
    // Where Fusion puts the frame: below the title (or three pixels down
    // for a group without one), inset by a pixel at the left and the top.
    constexpr int TopMargin = 3;
    int Top = TopMargin;
    const auto* Group = qobject_cast<const QGroupBox*>(Widget);
    if (!Group || Group->isCheckable() || !Group->title().isEmpty())
        Top += std::max(pixelMetric(PM_ExclusiveIndicatorHeight, Option, Widget),
                        Option->fontMetrics.height());
    const QRect Frame = Option->rect.adjusted(1, Top + 1, 0, 0);
    if (FGroupFrame.isNull())
        FGroupFrame = DrawGroupFrame();
    qDrawBorderPixmap(Painter, Frame, QMargins(3, 3, 3, 3), FGroupFrame);
}
