// The window when the user does things at awkward moments: clicks that land
// inside a wait, and a port that another program holds.
#include "serial/COMUtils.h"
#include "tests/app/TFormFixture.h"
#include "tests/support/TestPlatform.h"

#include <QTimer>

#include <chrono>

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

} // namespace
