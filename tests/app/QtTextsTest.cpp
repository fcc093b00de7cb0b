// Qt's own texts (the buttons of its boxes) in Russian, once the program has
// loaded them, as it does before its first box or dialog: on Linux from the
// system's Qt translations, on Windows from the translation built into the
// program, which Qt finds through the qt.conf built in with it.
#include "app/TQtTexts.h"

#include <QDialogButtonBox>
#include <QLibraryInfo>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(QtTexts, qtsOwnButtonsSpeakRussian) {
    EXPECT_TRUE(TQtTexts::Load());
    QDialogButtonBox Box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(Box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"))
        << "Qt's translations: "
        << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
}
