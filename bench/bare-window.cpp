// The reference for the start-up benchmark: a bare Qt Widgets window that
// quits once it has been shown. With "--text" it holds one label, so that
// the font system starts up too, as it must for any window with text.
#include "ShownProbe.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
    QApplication Application(argc, argv);
    QWidget Window;
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        auto* Layout = new QVBoxLayout(&Window);
        Layout->addWidget(new QLabel(QStringLiteral("Порт")));
    }
    TShownProbe Probe(Window);
    Window.show();
    return QApplication::exec();
}
