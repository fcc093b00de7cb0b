// Qt's own texts (the buttons of its boxes) in Russian: on Linux from the
// system's Qt translations, on Windows from the translation built into the
// program, which Qt finds through the qt.conf built in with it.
#include <QDialogButtonBox>
#include <QLibraryInfo>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(QtTexts, qtsOwnButtonsSpeakRussian) {
    QDialogButtonBox Box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(Box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"))
        << "Qt's translations: "
        << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
}
