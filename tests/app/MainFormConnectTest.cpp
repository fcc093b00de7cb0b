// The window driving a simulated detector: what it shows after each stage,
// what it writes, the error boxes, and closing it inside a wait.
#include "app/ModeGuess.h"
#include "tests/app/TFormFixture.h"
#include "tests/support/TFakeClock.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>

namespace {

// A mode reply that names no mode outright still checks a button: "00"
// anywhere is normally open, anything else normally closed.
TEST(ModeGuess, aReplyThatNamesNoModeIsGuessed) {
    EXPECT_EQ(GuessedMode("00\r\nOK\r\n"), TContactMode::NormallyOpen);
    EXPECT_EQ(GuessedMode("0100\r\nOK"), TContactMode::NormallyOpen);
    EXPECT_EQ(GuessedMode("01\r\nOK\r\n"), TContactMode::NormallyClosed);
    EXPECT_EQ(GuessedMode("OK"), TContactMode::NormallyClosed);
}

using Strings = std::vector<std::string>;

class MainFormConnect : public TDetectorFormFixture {
protected:
    // Virtual time: a 5-second wait takes a fraction of a second.
    TFakeClock Clock{0xFFFFF000u, 40};
};

// On the real clock: connect, change the loop, change it again to the same
// button, disconnect, connect again.
TEST_F(MainFormConnect, connectShowsModeAndRadioWritesOnlyChanges) {
    StartDetector();
    TMainForm& F = Open({PortOption()});
    ASSERT_EQ(F.SelectedPort(), Sim->PortPath());

    F.ConnectButton->click();
    EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join('|').toStdString();
    EXPECT_FALSE(F.PortsComboBox->isEnabled());
    EXPECT_FALSE(F.RefreshPortsSpeedBut->isEnabled());
    EXPECT_TRUE(F.ConnectButton->isEnabled());
    EXPECT_EQ(F.ConnectButton->text(), QStringLiteral("Отключить"));
    EXPECT_TRUE(LoopEnabled(F));
    EXPECT_TRUE(TamperDisabled(F));
    EXPECT_TRUE(F.SCRadio->isChecked()); // the detector holds normally closed
    EXPECT_FALSE(F.NotSCRadio->isChecked());
    EXPECT_EQ(Sim->Commands(), (Strings{"+v", "+ms"})); // no write on connect
    EXPECT_EQ(LogMessagesShown().mid(0, 3), (QStringList{"<< +v", "TQH3.001.007", "OK"}));

    F.NotSCRadio->click();
    EXPECT_EQ(Sim->Commands(), (Strings{"+v", "+ms", "+ms=00"}));
    EXPECT_EQ(Sim->LoopMode(), 0);
    EXPECT_TRUE(F.NotSCRadio->isChecked());
    F.NotSCRadio->click(); // already checked: nothing to write
    QCoreApplication::processEvents();
    EXPECT_EQ(Sim->Commands().size(), 3u);

    F.ConnectButton->click();
    ExpectIdle(F);

    F.ConnectButton->click();
    EXPECT_TRUE(F.NotSCRadio->isChecked());
    EXPECT_FALSE(F.SCRadio->isChecked());
    EXPECT_EQ(Sim->Commands(), (Strings{"+v", "+ms", "+ms=00", "+v", "+ms"}));
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(MainFormConnect, adminModeShowsAndWritesTheTamper) {
    TSimOptions Options;
    Options.TamperMode = 0;
    StartDetector(Options);
    TMainForm& F = Open({PortOption(), AdminArgument()}, &Clock);

    F.ConnectButton->click();
    EXPECT_TRUE(LoopEnabled(F));
    EXPECT_TRUE(TamperEnabled(F));
    EXPECT_TRUE(F.SCRadio->isChecked());
    EXPECT_TRUE(F.TamperNotSc->isChecked());
    EXPECT_EQ(Sim->Commands(), (Strings{"+v", "+ms", "+mt"}));

    F.TamperSC->click();
    EXPECT_EQ(Sim->Commands().back(), "+mt=01");
    EXPECT_EQ(Sim->TamperMode(), 1);
    EXPECT_TRUE(F.SCRadio->isChecked()); // the other pair is untouched
    EXPECT_TRUE(Boxes.empty());
}

// Each failing stage shows its box and leaves the window idle.
TEST_F(MainFormConnect, failuresShowTheirBoxAndEndIdle) {
    const struct {
        const char* Name;
        const char* Firmware; // null: no detector
        TSimFault Fault;
        const char* Port; // instead of the detector's; "" empties the selector
        QString Text;
    } Cases[] = {
        {"empty selector", nullptr, TSimFault::None, "", "Не могу открыть порт ."},
        {"missing port", nullptr, TSimFault::None, "/nonexistent/ttyX",
         "Не могу открыть порт /nonexistent/ttyX."},
        {"silent", "TQH3.001.007", TSimFault::Silent, nullptr,
         "Прибор не отвечает. Проверьте подключение и питание."},
        {"unknown model", "TXX3.001.007", TSimFault::None, nullptr,
         "Данная версия прибора не поддерживается."},
        {"tamper only", "TNX3.001.011", TSimFault::None, nullptr,
         "Данный прибор не поддерживается"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Boxes.clear();
        QStringList Arguments;
        if (C.Firmware) {
            TSimOptions Options;
            Options.Firmware = C.Firmware;
            Options.Fault = C.Fault;
            StartDetector(Options);
            Arguments << PortOption();
        } else if (C.Port && *C.Port) {
            Arguments << QString::fromUtf8("--port=") + C.Port;
        }
        TMainForm& F = Open(Arguments, &Clock);
        if (C.Port && !*C.Port)
            F.PortsComboBox->clear();

        F.ConnectButton->click();
        ASSERT_EQ(Boxes.size(), 1u) << LogMessagesShown().join('|').toStdString();
        EXPECT_EQ(Boxes[0].Caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(Boxes[0].Text, C.Text);
        if (!C.Firmware && *C.Port) {
            EXPECT_FALSE(Boxes[0].Detail.isEmpty()); // the system's reason
        }
        ExpectIdle(F);
        if (C.Fault == TSimFault::Silent) {
            EXPECT_EQ(LogMessagesShown(), (QStringList{"<< +v", "", "<< +v", "", "<< +v", "",
                                                       "<< +v", "", "<< +v", ""}));
        }
        if (!C.Firmware) {
            EXPECT_EQ(F.Log->count(), 0);
        }
    }
}

TEST_F(MainFormConnect, failedWriteShowsBoxAndKeepsTheChoice) {
    StartDetector();
    TMainForm& F = Open({PortOption()}, &Clock);
    F.ConnectButton->click();
    ASSERT_TRUE(F.SCRadio->isChecked());

    Sim->SetFault(TSimFault::NoWrites);
    F.NotSCRadio->click();
    EXPECT_EQ(BoxTexts(), QStringList{"Ошибка записи в прибор."});
    EXPECT_TRUE(F.NotSCRadio->isChecked());
    EXPECT_EQ(F.ConnectButton->text(), QStringLiteral("Отключить"));
}

// Closing the window inside a wait ends the wait at once, and no box follows.
TEST_F(MainFormConnect, closingInsideAWaitEndsItAtOnce) {
    TSimOptions Options;
    Options.Fault = TSimFault::Silent;
    StartDetector(Options);
    TMainForm& F = Open({PortOption()}); // real clock: five waits would take 25 s
    QTimer::singleShot(200, &F, [&F] { F.close(); });

    const auto Start = std::chrono::steady_clock::now();
    F.ConnectButton->click();
    const auto Elapsed = std::chrono::steady_clock::now() - Start;
    EXPECT_LT(Elapsed, std::chrono::seconds(3));
    EXPECT_TRUE(F.Terminated());
    EXPECT_FALSE(F.isVisible());
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(Sim->Commands(), Strings{"+v"});
}

// The event loop ends soon after the window is closed inside a handler's
// wait, though the handler was still running when the close came.
TEST_F(MainFormConnect, programEndsWhenClosedInsideAWait) {
    TSimOptions Options;
    Options.Fault = TSimFault::Silent;
    StartDetector(Options);
    TMainForm& F = Open({PortOption()});
    QCoreApplication::processEvents(); // nothing left over from earlier tests

    QTimer Watchdog;
    Watchdog.setSingleShot(true);
    QObject::connect(&Watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    Watchdog.start(10000);
    QTimer::singleShot(0, &F, [&F] { F.ConnectButton->click(); });
    QTimer::singleShot(300, &F, [&F] { F.close(); });

    const auto Start = std::chrono::steady_clock::now();
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(3));
    EXPECT_TRUE(Boxes.empty());
}

} // namespace
