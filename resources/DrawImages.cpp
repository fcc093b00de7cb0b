// Draws the window icon and the refresh glyph of the main window:
//   detector-setup.png  128x128, 32-bit colour: a radio antenna with rings of waves
//   detector-setup.ico  the same picture as the only image of a Windows icon
//   refresh.png         16x16: two blue arrows forming a circle, on white
// Built on demand (target draw-images); run it with the resources folder as
// its argument and commit the pictures it writes.
#include "TAppImages.h"

#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication App(argc, argv);
    const QString Dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QImage Icon = DrawIcon();
    const QImage Refresh = DrawRefresh();
    bool Ok = Icon.save(Dir + "/detector-setup.png", "PNG");
    Ok = Icon.save(Dir + "/detector-setup.ico", "ICO") && Ok;
    Ok = Refresh.save(Dir + "/refresh.png", "PNG") && Ok;
    if (!Ok)
        std::fprintf(stderr, "could not write the pictures\n");
    return Ok ? 0 : 1;
}
