#include "app/TAppImages.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include <algorithm>

QImage DrawIcon(double Scale) {
    const int Size = std::max(1, qRound(128 * Scale));
    QImage Image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    Image.fill(Qt::transparent);
    QPainter P(&Image);
    P.setRenderHint(QPainter::Antialiasing);
    P.scale(Size / 128.0, Size / 128.0);

    const QPointF Top(64, 40); // the antenna's tip, centre of the waves
    // Small pictures (the title bar's, a list's) keep to fewer and bolder
    // strokes: no stroke thinner than about a pixel, two rings, no braces.
    const double Pixel = 128.0 / Size; // one pixel of the picture, in design units
    auto Stroke = [Pixel](double Width) { return std::max(Width, 1.25 * Pixel); };
    const bool Small = Size < 32;

    // Rings of waves on both sides of the tip, fading outwards.
    for (int Ring = 0; Ring < (Small ? 2 : 3); ++Ring) {
        const double Radius = Small ? 20 + Ring * 22 : 16 + Ring * 14;
        QColor Colour(0x1e, 0x6f, 0xd9);
        Colour.setAlpha(255 - Ring * 55);
        QPen Pen(Colour, Stroke(6 - Ring), Qt::SolidLine, Qt::RoundCap);
        P.setPen(Pen);
        const QRectF Box(Top.x() - Radius, Top.y() - Radius, 2 * Radius, 2 * Radius);
        P.drawArc(Box, 16 * 135, 16 * 90); // left side
        P.drawArc(Box, 16 * -45, 16 * 90); // right side
    }

    // Lattice mast: two legs from the tip to the ground, with cross braces.
    const QPointF LeftFoot(40, 122);
    const QPointF RightFoot(88, 122);
    QPen Steel(QColor(0x4a, 0x4f, 0x57), Stroke(5), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    P.setPen(Steel);
    P.drawLine(Top, LeftFoot);
    P.drawLine(Top, RightFoot);
    QPen Brace(QColor(0x6b, 0x71, 0x7a), Stroke(3), Qt::SolidLine, Qt::RoundCap);
    P.setPen(Brace);
    const double Levels[] = {0.35, 0.6, 0.85};
    QPointF Previous = Top;
    bool LeftSide = true;
    for (double T : Levels) {
        if (Small) {
            break;
        }
        const QPointF L = Top + (LeftFoot - Top) * T;
        const QPointF R = Top + (RightFoot - Top) * T;
        P.drawLine(L, R);
        P.drawLine(Previous, LeftSide ? R : L);
        Previous = LeftSide ? R : L;
        LeftSide = !LeftSide;
    }
    P.setPen(QPen(QColor(0x4a, 0x4f, 0x57), Stroke(5), Qt::SolidLine, Qt::RoundCap));
    P.drawLine(QPointF(30, 122), QPointF(98, 122));

    // The radiating tip.
    QRadialGradient Glow(Top, 11);
    Glow.setColorAt(0, QColor(0xff, 0x6a, 0x3d));
    Glow.setColorAt(1, QColor(0xc8, 0x1e, 0x12));
    P.setPen(QPen(QColor(0x80, 0x10, 0x08), std::min(Stroke(1.5), 4.0)));
    P.setBrush(Glow);
    const double TipRadius = Small ? 12 : 9;
    P.drawEllipse(Top, TipRadius, TipRadius);
    P.end();
    return Image.convertToFormat(QImage::Format_ARGB32);
}

// The refresh glyph, pixel by pixel: a ring of two-pixel width broken by two
// gaps, each arc ending in an arrow head that points clockwise. Hard edges:
// white is the transparent colour, so nothing may blend into it. At a scale
// above 1 the same shapes are drawn on the finer grid of device pixels.
// Drawn at the first frame, so without the maths library's angle functions:
// their first calls cost more than the drawing, in time and in memory.
QImage DrawRefresh(double Scale) {
    const int Size = std::max(1, qRound(16 * Scale));
    QImage Image(Size, Size, QImage::Format_RGB32);
    Image.fill(Qt::white);
    const QColor Blue(0x1c, 0x5c, 0xd6);
    const double Cx = 8.0, Cy = 8.0; // between the middle pixels
    // The gaps span 15 to 75 degrees and 195 to 255, counter-clockwise from
    // the right, y upwards: where both coordinates have the same sign and
    // the slope lies between those of 15 and 75 degrees (2 - sqrt 3 and
    // 2 + sqrt 3).
    constexpr double Slope15 = 0.26794919243112270;
    constexpr double Slope75 = 3.7320508075688772;
    auto InGap = [](double Dx, double Dy) {
        return Dx * Dy > 0 && Dy / Dx > Slope15 && Dy / Dx < Slope75;
    };
    for (int Y = 0; Y < Size; ++Y)
        for (int X = 0; X < Size; ++X) {
            const double Dx = (X + 0.5) / Scale - Cx, Dy = Cy - (Y + 0.5) / Scale;
            const double Squared = Dx * Dx + Dy * Dy; // the distance, squared
            if (Squared >= 4.0 * 4.0 && Squared <= 6.1 * 6.1 && !InGap(Dx, Dy))
                Image.setPixelColor(X, Y, Blue);
        }
    // Heads at the clockwise ends of the arcs (75 and 255 degrees), each a
    // triangle across the ring with its point ahead in the direction of travel.
    QPainter P(&Image);
    P.setRenderHint(QPainter::Antialiasing, false);
    P.scale(Scale, Scale);
    P.setPen(Qt::NoPen);
    P.setBrush(Blue);
    // The cosine and sine of each end's angle.
    const struct {
        double Cos;
        double Sin;
    } Ends[] = {{0x1.0907dc193069p-2, 0x1.ee8dd4748bf15p-1},
                {-0x1.0907dc193068ep-2, -0x1.ee8dd4748bf15p-1}};
    for (const auto& End : Ends) {
        const QPointF Out(End.Cos, -End.Sin);  // away from the centre
        const QPointF Along(End.Sin, End.Cos); // clockwise on screen
        const QPointF Base(Cx + 5.0 * Out.x(), Cy + 5.0 * Out.y());
        QPolygonF Head;
        Head << Base + Out * 3.5 << Base - Out * 3.5 << Base + Along * 3.5;
        P.drawPolygon(Head);
    }
    P.end();
    return Image;
}
