// The window and the termination signals of a POSIX system (Windows sends a
// window program none).
#include "HeldExclusive.h"
#include "TCloseSignals.h"
#include "TFormFixture.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstring>

namespace {

using Strings = std::vector<std::string>;

using MainFormSignals = TDetectorFormFixture;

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

} // namespace
