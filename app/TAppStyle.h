// The window's style on Linux: Qt's Fusion with its group-box frame drawn
// rather than decoded from Fusion's picture of it, which cost the first
// paint more than the rest of the window together. It looks the same.
#pragma once

#include <QPixmap>
#include <QProxyStyle>

class TAppStyle : public QProxyStyle {
public:
    TAppStyle();

    void drawPrimitive(PrimitiveElement Element, const QStyleOption* Option, QPainter* Painter,
                       const QWidget* Widget) const override;

    // Puts the style in place when the application uses Fusion (another
    // style, chosen by the user or the platform, is kept).
    static void InstallOver(QApplication& Application);

private:
    // Drawn at the first frame.
    mutable QPixmap FGroupFrame;
};
