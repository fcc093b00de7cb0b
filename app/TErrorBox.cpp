#include "app/TErrorBox.h"

#include "app/TQtTexts.h"

#include <QMessageBox>

std::function<void(const QString&, const QString&, const QString&)> TErrorBox::Hook;

void TErrorBox::Show(QWidget* Parent, const QString& Caption, const QString& Text,
                     const QString& Detail) {
    TQtTexts::Load();
    if (Hook) {
        Hook(Caption, Text, Detail);
        return;
    }
    QMessageBox Box(QMessageBox::Critical, Caption, Text, QMessageBox::Ok, Parent);
    // The reason goes under the fixed text, so the box keeps its single OK
    // button (a details section would add a second one).
    if (!Detail.isEmpty())
        Box.setInformativeText(Detail);
    Box.exec();
}
