// The program's error box: modal, with an error icon, the fixed text, the
// reason under it when there is one, and a single OK button.
#pragma once

#include <QString>

#include <functional>

class QWidget;

class TErrorBox {
public:
    // Shows the box over `Parent` (over no window when it is null) and
    // returns once it is closed. When the hook is set it receives the box
    // instead, and nothing is shown.
    static void Show(QWidget* Parent, const QString& Caption, const QString& Text,
                     const QString& Detail = {});
    static std::function<void(const QString& Caption, const QString& Text, const QString& Detail)>
        Hook;
};
