// The window when the user does things at awkward moments: clicks that land
// inside a wait, and a port that another program holds.
#include "COMUtils.h"
#include "TCloseSignals.h"
#include "TFormFixture.h"
#include "TestPlatform.h"

#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using Strings = std::vector<std::string>;

using MainFormFaults = TDetectorFormFixture;

// On the real clock: while the write of "normally open" waits for its slow
// reply, the user clicks on. Nothing interleaves on the wire, and the window
// ends showing what the detector holds.
TEST_F(MainFormFaults, clicksDuringAWriteAreCarriedOutAfterIt) {
    enum TClick { ClickSC, ClickNotSC, ClickConnect };
    const struct {
        const char* Name;
        std::vector<TClick> Clicks; // 100 ms apart, inside the wait
        Strings Commands;
        int DetectorLoop;
        bool Connected;
    } Cases[] = {
        {"back to closed", {ClickSC}, {"+v", "+ms", "+ms=00", "+ms=01"}, 1, true},
        {"back and forth", {ClickSC, ClickNotSC}, {"+v", "+ms", "+ms=00"}, 0, true},
        {"disconnect", {ClickConnect}, {"+v", "+ms", "+ms=00"}, 0, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Boxes.clear();
        ASSERT_TRUE(Sim->Start());
        TMainForm& F = Open({PortOption()});
        F.ConnectButton->click();
        ASSERT_TRUE(F.SCRadio->isChecked());

        Sim->SetDelay(400);
        int At = 100;
        for (TClick Click : C.Clicks) {
            QAbstractButton* Button = F.ConnectButton;
            if (Click == ClickSC)
                Button = F.SCRadio;
            else if (Click == ClickNotSC)
                Button = F.NotSCRadio;
            QTimer::singleShot(At, Button, [Button] { Button->click(); });
            At += 100;
        }
        F.NotSCRadio->click();
        Sim->SetDelay(0);

        EXPECT_TRUE(Boxes.empty()) << BoxTexts().join('|').toStdString();
        EXPECT_EQ(Sim->Commands(), C.Commands);
        EXPECT_EQ(Sim->Overlaps(), 0);
        EXPECT_EQ(Sim->LoopMode(), C.DetectorLoop);
        if (C.Connected) {
            EXPECT_EQ(F.ConnectButton->text(), QStringLiteral("Отключить"));
            EXPECT_EQ(F.SCRadio->isChecked(), C.DetectorLoop == 1);
            EXPECT_EQ(F.NotSCRadio->isChecked(), C.DetectorLoop == 0);
        } else {
            ExpectIdle(F);
        }
        Form.reset();
    }
}

// A second program on the same port: the open fails, and the box says why.
TEST_F(MainFormFaults, portHeldElsewhereIsReportedAsBusy) {
    if (UnderWine())
        GTEST_SKIP() << "Wine opens a COM port again while it is open: it does not enforce "
                        "the no-sharing open";
    ASSERT_TRUE(Sim->Start());
    TCOMHandle Other = NoCOMPort;
    ASSERT_TRUE(OpenCOMPort(Sim->PortPath(), 19200, Other));

    TMainForm& F = Open({PortOption()});
    F.ConnectButton->click();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(Boxes[0].Text,
              QString::fromStdString("Не могу открыть порт " + Sim->PortPath() + "."));
    EXPECT_TRUE(Boxes[0].Detail.contains(QStringLiteral("занят"))) << Boxes[0].Detail.toStdString();
    EXPECT_EQ(F.Log->count(), 0);
    ExpectIdle(F);

    CloseCOMPort(Other);
    Boxes.clear();
    F.ConnectButton->click();
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(F.ConnectButton->text(), QStringLiteral("Отключить"));
}

// Whether the terminal at `Path` refuses further opens. Root is let in all
// the same, so the flag itself is asked for too.
bool HeldExclusive(const std::string& Path) {
    const int Fd = open(Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0) {
        return errno == EBUSY;
    }
    int Flag = 0;
    const bool Held = ioctl(Fd, TIOCGEXCL, &Flag) == 0 && Flag != 0;
    close(Fd);
    return Held;
}

// A termination signal in the middle of a connect closes the window as its
// close button does: the wait ends, the program's event loop ends, and the
// port is free for the next program, its exclusive mode cleared.
TEST_F(MainFormFaults, terminationSignalsCloseTheWindowAndFreeThePort) {
    for (const int Signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(Signal));
        TSimOptions Options;
        Options.Fault = TSimFault::Silent;
        Sim = std::make_unique<TSimulatedDetector>(Options);
        ASSERT_TRUE(Sim->Start());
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
        Sim.reset();
    }
}

} // namespace
