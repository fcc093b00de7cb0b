// The application object and its error handler: an error that escapes an
// event handler is shown in an error box captioned with the program's title,
// and the program goes on.
#pragma once

#include <QAccessible>
#include <QApplication>
#include <QString>

#include <exception>

class QWidget;

class TApplication : public QApplication, private QAccessible::ActivationObserver {
public:
    TApplication(int& Argc, char** Argv);
    ~TApplication() override;

    // Delivers the event; an error escaping its handler is shown.
    bool notify(QObject* Receiver, QEvent* Event) override;

    // Shows the error `Error` holds (see ErrorText) in an error box with the
    // program's title as caption, over the main window.
    static void HandleException(std::exception_ptr Error);
    // The main window, which the handler's boxes go over. Once it has closed
    // the program is ending, and the handler shows nothing: nobody would see
    // the box. The window tells both; a new main window starts afresh.
    static void SetMainWindow(QWidget* Window);
    static void MainWindowClosed(const QWidget* Window);
    // The error's text, with a full stop added when its last character's
    // code is above that of the full stop.
    static QString ErrorText(std::exception_ptr Error);
    // The executable's file name without its extension.
    static QString Title();

private:
    void accessibilityActiveChanged(bool Active) override;
};
