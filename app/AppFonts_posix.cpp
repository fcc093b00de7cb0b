// Tahoma on Linux: Wine's copy, which font configuration does not list.
#include "app/AppFonts.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QString>

void LoadApplicationFonts() {
    const QString Family = QStringLiteral("Tahoma");
    if (QFontDatabase::families().contains(Family))
        return;
    const QString WineTahoma = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
    if (QFileInfo::exists(WineTahoma))
        QFontDatabase::addApplicationFont(WineTahoma);
}
