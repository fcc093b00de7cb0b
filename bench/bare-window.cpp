// The references for the start-up benchmark: bare Qt Widgets windows that
// quit once they have been shown.
//   bare-window             an empty window
//   bare-window --text      one label, so that the font system starts up
//                           too, as it must for any window with text
//   bare-window --controls  the program's twenty controls, of the same
//                           kinds and in the same places, in the same font
//                           (Wine's Tahoma added as an application font
//                           where it is installed, 11 pixels), under the
//                           same caption and centred on the screen as the
//                           program's window is, and nothing else: what Qt
//                           itself takes to build and paint them. On X11 a
//                           caption beyond Latin-1 costs a few round trips
//                           to the server, and where the window lies decides
//                           whether the pointer enters it as it appears.
#include "bench/ShownProbe.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>

namespace {

void AddControls(QWidget& Window) {
    const QString Tahoma = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
    if (QFile::exists(Tahoma))
        QFontDatabase::addApplicationFont(Tahoma);
    QFont Font(QStringLiteral("Tahoma"));
    Font.setPixelSize(11);
    Window.setFont(Font);
    Window.setFixedSize(384, 292);
    Window.setWindowTitle(QStringLiteral("Настройка датчика"));
    if (const QScreen* Screen = Window.screen()) {
        const QRect Area = Screen->availableGeometry();
        Window.move(Area.x() + (Area.width() - Window.width()) / 2,
                    Area.y() + (Area.height() - Window.height()) / 2);
    }
    auto* Connection = new QGroupBox(QStringLiteral("Подключение"), &Window);
    Connection->setGeometry(3, 3, 172, 98);
    new QLabel(QStringLiteral("Порт:"), Connection);
    auto* Ports = new QComboBox(Connection);
    Ports->addItem(QStringLiteral("ttyS0"));
    Ports->setGeometry(51, 29, 86, 21);
    auto* Refresh = new QToolButton(Connection);
    Refresh->setAutoRaise(true);
    Refresh->setGeometry(143, 28, 23, 22);
    auto* Connect = new QPushButton(QStringLiteral("Подключить"), Connection);
    Connect->setGeometry(16, 56, 150, 25);
    auto* Settings = new QGroupBox(QStringLiteral("Настройка"), &Window);
    Settings->setGeometry(181, 3, 200, 98);
    auto* Panel = new QFrame(Settings);
    Panel->setGeometry(8, 16, 177, 73);
    const char* const Captions[] = {"Внешний шлейф", "нормально замкнутый",
                                    "нормально разомкнутый"};
    for (int I = 0; I < 3; ++I)
        new QLabel(QString::fromUtf8(Captions[I]), Panel);
    for (int I = 0; I < 2; ++I) {
        auto* Radio = new QRadioButton(Panel);
        Radio->setGeometry(24, 22 + 23 * I, 15, 17);
        Radio->setEnabled(false);
    }
    for (int I = 0; I < 3; ++I)
        new QLabel(QString::fromUtf8(I == 0 ? "Тампер" : Captions[I]), Settings);
    for (int I = 0; I < 2; ++I)
        new QRadioButton(Settings);
    auto* Exchange = new QGroupBox(QStringLiteral("Обмен данными"), &Window);
    Exchange->setGeometry(3, 107, 378, 182);
    auto* Log = new QListWidget(Exchange);
    Log->setGeometry(2, 15, 374, 165);
}

} // namespace

int main(int argc, char** argv) {
    QApplication Application(argc, argv);
    QWidget Window;
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        auto* Layout = new QVBoxLayout(&Window);
        Layout->addWidget(new QLabel(QStringLiteral("Порт")));
    } else if (argc > 1 && std::strcmp(argv[1], "--controls") == 0) {
        AddControls(Window);
    }
    TShownProbe Probe(Window);
    Window.show();
    return QApplication::exec();
}
