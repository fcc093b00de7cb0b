// The window and the termination signals of a POSIX system (Windows sends a
// window program none).
#include "app/TCloseSignals.h"
#include "tests/app/TFormFixture.h"
#include "tests/support/HeldExclusive.h"
#include "tests/support/ReadAndClosed.h"
#include "tests/support/TChildProcess.h"
#include "tests/support/TTempDir.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

using Strings = std::vector<std::string>;

using MainFormSignals = TDetectorFormFixture;
using MainFormSignalsInABox = TFormFixture;

// A termination signal in the middle of a connect closes the window as its
// close button does: the wait ends, the program's event loop ends, and the
// port is free for the next program, its exclusive mode cleared.
TEST_F(MainFormSignals, terminationSignalsCloseTheWindowAndFreeThePort) {
    for (const int Signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(Signal));
        TSimOptions Options;
        Options.Fault = TSimFault::Silent;
        ASSERT_TRUE(Sim->Start(Options));
        TMainForm& F = Open({PortOption()}); // real clock: five waits would take 25 s
        QCoreApplication::processEvents();
        {
            const TCloseSignals Signals(F);
            QTimer Watchdog;
            Watchdog.setSingleShot(true);
            QObject::connect(&Watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
            Watchdog.start(10000);
            QTimer::singleShot(0, &F, [&F] { F.ConnectButton->click(); });
            QTimer::singleShot(300, &F, [this, Signal] {
                EXPECT_TRUE(HeldExclusive(Sim->PortPath()));
                raise(Signal);
            });

            const auto Start = std::chrono::steady_clock::now();
            EXPECT_EQ(QCoreApplication::exec(), 0);
            EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(3));
        }
        EXPECT_TRUE(F.Terminated());
        EXPECT_TRUE(Boxes.empty());
        EXPECT_EQ(Sim->Commands(), Strings{"+v"});
        Form.reset();
        EXPECT_FALSE(HeldExclusive(Sim->PortPath()));
    }
}

// Every modal box the running window shows, an error box or the dialog
// that saves the log, ends with the window on a signal within a second.
TEST_F(MainFormSignalsInABox, endTheBoxAndTheWindow) {
    const struct {
        const char* Name;
        const char* Kind;
        std::function<void(TMainForm&)> Show;
    } Cases[] = {
        {"the box of a port that does not open", "QMessageBox",
         [](TMainForm& F) { F.ConnectButton->click(); }},
        {"the dialog that saves the log", "QFileDialog", [](TMainForm& F) { F.SaveLogAs(); }},
    };
    TMainForm::MessageBoxHook = nullptr; // the real boxes
    for (const auto& Box : Cases) {
        for (const int Signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(Box.Name) + ", " + strsignal(Signal));
            TMainForm& F = Open({"--port=/dev/app-tests-no-such-port"});
            QCoreApplication::processEvents();
            const TCloseSignals Signals(F);
            QString Shown;
            QElapsedTimer SinceSignal;
            QTimer Watch;
            QObject::connect(&Watch, &QTimer::timeout, [&] {
                if (SinceSignal.isValid()) {
                    // The box outlived the signal: close it, end the test.
                    if (QWidget* Modal = QApplication::activeModalWidget())
                        Modal->close();
                    QCoreApplication::exit(1);
                } else if (QWidget* Modal = QApplication::activeModalWidget()) {
                    Shown = QString::fromLatin1(Modal->metaObject()->className());
                    SinceSignal.start();
                    raise(Signal);
                    Watch.start(3000);
                }
            });
            Watch.start(20);
            QTimer::singleShot(0, &F, [&F, &Box] { Box.Show(F); });

            EXPECT_EQ(QCoreApplication::exec(), 0);
            EXPECT_EQ(Shown, QString::fromLatin1(Box.Kind));
            EXPECT_LT(SinceSignal.elapsed(), 1000) << Shown.toStdString();
            EXPECT_TRUE(F.Terminated());
            Form.reset();
        }
    }
}

// The real program with a bad settings.ini beside it shows the rules error
// in a box before its window appears, and waits in that box; each signal
// still ends it within a second, as it would end the window.
TEST(WindowProgramSignals, endTheProgramWhileTheStartUpErrorBoxIsShown) {
    const TTempDir Dir("app_tests-window");
    const auto Program = Dir.Path() / "detector-setup";
    std::filesystem::copy_file(DETECTOR_SETUP_PATH, Program);
    Dir.Write("settings.ini", "[LOOP]\r\nTQH3.001=abc\r\n[TAMPER]\r\n");
    for (const int Signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(Signal));
        const int Watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(Watch, 0);
        ASSERT_GE(inotify_add_watch(Watch, Dir.Path().c_str(), IN_CLOSE_NOWRITE), 0);
        TChildProcess Window(Program.string(), {}, TChildProcess::TOutput::Null);
        ASSERT_TRUE(Window.Running());
        // The rules are read when the window is first shown, the signals
        // having been taken over before; the box follows at once.
        const bool Read = ReadAndClosed(Watch, "settings.ini", std::chrono::seconds(10));
        close(Watch);
        ASSERT_TRUE(Read);
        ASSERT_EQ(Window.WaitExit(std::chrono::milliseconds(300)), -1) << "no box held it";

        Window.Signal(Signal);
        EXPECT_EQ(Window.WaitExit(std::chrono::milliseconds(1000)), 0);
    }
}

} // namespace
