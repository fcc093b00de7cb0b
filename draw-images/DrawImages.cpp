// Draws the pictures of the program from the drawing code the window uses:
//   draw-images DIR          writes into DIR (the resources folder):
//     detector-setup.png     128x128, 32-bit colour: a radio antenna with rings of waves
//     refresh.png            16x16: two blue arrows forming a circle, on white
//   draw-images --icon FILE  writes the Windows icon: the antenna drawn at each
//                            size Windows shows (16 to 256 pixels)
// The build runs it for the icon of the Windows executables and of the
// installer; the two PNG files are committed (target draw-images, run by hand).
#include "app/IconFile.h"
#include "app/TAppImages.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstring>

namespace {

// The sizes Windows asks an icon for: the small and large icons at 100 %,
// 125 %, 150 % and 200 % scale, and Explorer's extra large view.
constexpr int IconSizes[] = {16, 20, 24, 32, 40, 48, 64, 256};

bool WriteIcon(const QString& Path) {
    QList<QImage> Pictures;
    for (const int Size : IconSizes) {
        Pictures.push_back(DrawIcon(Size / 128.0));
    }
    const QByteArray Bytes = IconFileBytes(Pictures);
    QFile File(Path);
    return !Bytes.isEmpty() && File.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           File.write(Bytes) == Bytes.size() && File.flush();
}

} // namespace

// No application object: drawing into images and writing PNG need none, so
// the tool runs wherever it is built, without a platform plugin.
int main(int argc, char** argv) {
    bool Ok;
    if (argc == 3 && std::strcmp(argv[1], "--icon") == 0) {
        Ok = WriteIcon(QString::fromLocal8Bit(argv[2]));
    } else {
        const QString Dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
        Ok = DrawIcon().save(Dir + "/detector-setup.png", "PNG");
        Ok = DrawRefresh().save(Dir + "/refresh.png", "PNG") && Ok;
    }
    if (!Ok) {
        std::fprintf(stderr, "draw-images: could not write the pictures\n");
    }
    return Ok ? 0 : 1;
}
