/*
 * Tries to install Qt's Russian translation once for each application object and remembers the
 * outcome, so later calls only read it.
 */
#include "app/TQtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QString>
#include <QTranslator>

bool TQtTexts::Load() {
    static QPointer<QCoreApplication> TriedFor;
    static bool Loaded = false;
    QCoreApplication* Application = QCoreApplication::instance();
    if (!Application)
        return false;
    // The guarded pointer turns null when its application object is destroyed, so a new one gets
    // its own attempt. TriedFor is set before loading, so a failed attempt is not repeated.
    if (TriedFor != Application) {
        TriedFor = Application;
        // Owned by the application object, which the translator must outlive
        // no longer than it is installed in.
        auto* Texts = new QTranslator(Application);
        Loaded = (Texts->load(QStringLiteral("qtbase_ru"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
                  Texts->load(QStringLiteral("qtbase_ru"), QCoreApplication::applicationDirPath() +
                                                               QStringLiteral("/translations"))) &&
                 QCoreApplication::installTranslator(Texts);
        if (!Loaded)
            delete Texts;
    }
    return Loaded;
}
