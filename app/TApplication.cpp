/*
 * Wraps event delivery in a try block, so an exception thrown by a handler ends in an error box
 * rather than unwinding through Qt's event loop. The box goes over the window held in two globals
 * that the static methods share. Construction also puts the style and fonts in place, and Qt's
 * texts are loaded once accessibility is active.
 */
#include "app/TApplication.h"

#include "app/AppFonts.h"
#include "app/TAppStyle.h"
#include "app/TErrorBox.h"
#include "app/TQtTexts.h"

#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <stdexcept>

namespace {

// Becomes null by itself when the window is destroyed, so a later box has no parent instead of a
// dangling one.
QPointer<QWidget> GMainWindow;
bool GMainWindowClosed = false;

} // namespace

TApplication::TApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {
    TAppStyle::InstallOver(*this);
    LoadApplicationFonts();
    QAccessible::installActivationObserver(this);
    // The observer hears of changes only, so accessibility that is already active is handled here.
    if (QAccessible::isActive())
        TQtTexts::Load();
}

TApplication::~TApplication() {
    QAccessible::removeActivationObserver(this);
}

void TApplication::accessibilityActiveChanged(bool Active) {
    if (Active)
        TQtTexts::Load();
}

bool TApplication::notify(QObject* Receiver, QEvent* Event) {
    try {
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

QString TApplication::ErrorText(std::exception_ptr Error) {
    QString Text;
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception& E) {
        Text = QString::fromUtf8(E.what());
    } catch (...) {
        Text = QStringLiteral("Неизвестная ошибка");
    }
    // A text ending in "y" (121, above 46) gains a stop; one ending in "!" (33) or "." stays as it
    // is.
    if (!Text.isEmpty() && Text.back().unicode() > u'.')
        Text += u'.';
    return Text;
}

QString TApplication::Title() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void TApplication::SetMainWindow(QWidget* Window) {
    GMainWindow = Window;
    GMainWindowClosed = false;
}

void TApplication::MainWindowClosed(const QWidget* Window) {
    if (Window && Window == GMainWindow)
        GMainWindowClosed = true;
}

void TApplication::HandleException(std::exception_ptr Error) {
    // Once the window is closed the program is ending: no box would be seen.
    if (GMainWindow && GMainWindowClosed)
        return;
    TErrorBox::Show(GMainWindow, Title(), ErrorText(Error));
}
