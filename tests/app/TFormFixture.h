// A fixture that opens the real main window on the offscreen platform and
// collects the error boxes it would show instead of showing them.
#pragma once

#include "app/MainFormUnit.h"
#include "protocol/AdminWord.h"
#include "rules/FilterUnit.h"
#include "tests/support/TTestDetector.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

// Readable QStrings in failure messages.
// The administrator word this build was given, as an argument.
inline QString AdminArgument() {
    return QString::fromStdString(AdminWord());
}

inline void PrintTo(const QString& Text, std::ostream* Out) {
    *Out << '"' << Text.toStdString() << '"';
}

struct TBox {
    QString Caption;
    QString Text;
    QString Detail;
};

class TFormFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The built-in rules, whatever lies beside the test program.
        const auto Path = TempDir() / "settings.ini";
        std::ofstream(Path, std::ios::binary) << BuiltInRulesBytes();
        Rules.SetRulesPath(Path.string());
        TMainForm::MessageBoxHook = [this](const QString& Caption, const QString& Text,
                                           const QString& Detail) {
            Boxes.push_back({Caption, Text, Detail});
        };
    }

    void TearDown() override {
        Form.reset();
        TMainForm::MessageBoxHook = nullptr;
        Rules.SetRulesPath({});
        std::error_code Ignored;
        std::filesystem::remove_all(TempDir(), Ignored);
    }

    // A folder of this test process's own (tests may run in parallel).
    static std::filesystem::path TempDir() {
        const auto Dir = std::filesystem::temp_directory_path() /
                         ("app_tests-" + std::to_string(QCoreApplication::applicationPid()));
        std::filesystem::create_directories(Dir);
        return Dir;
    }

    // Creates and shows the window; `Arguments` follow the program's path.
    TMainForm& Open(const QStringList& Arguments = {}, TClock* Clock = nullptr,
                    const QString& ProgramPath = QStringLiteral("/opt/ds/detector-setup")) {
        Form = std::make_unique<TMainForm>(QStringList{ProgramPath} + Arguments, Rules, Clock);
        Form->show();
        return *Form;
    }

    // The messages of the log's entries, without their timestamps.
    QStringList LogMessagesShown() const {
        QStringList Messages;
        for (int I = 0; I < Form->Log->count(); ++I)
            Messages << Form->Log->item(I)->text().mid(TimestampLength + 2);
        return Messages;
    }

    QStringList BoxTexts() const {
        QStringList Texts;
        for (const TBox& Box : Boxes)
            Texts << Box.Text;
        return Texts;
    }

    // The loop and tamper controls' enabled states, and which radio buttons
    // are checked.
    static bool LoopEnabled(const TMainForm& F) {
        return F.LoopLabel->isEnabled() && F.Label1->isEnabled() && F.Label3->isEnabled() &&
               F.SCRadio->isEnabled() && F.NotSCRadio->isEnabled();
    }
    static bool LoopDisabled(const TMainForm& F) {
        return !F.LoopLabel->isEnabled() && !F.Label1->isEnabled() && !F.Label3->isEnabled() &&
               !F.SCRadio->isEnabled() && !F.NotSCRadio->isEnabled();
    }
    static bool TamperEnabled(const TMainForm& F) {
        return F.Label4->isEnabled() && F.Label5->isEnabled() && F.Label6->isEnabled() &&
               F.TamperSC->isEnabled() && F.TamperNotSc->isEnabled();
    }
    static bool TamperDisabled(const TMainForm& F) {
        return !F.Label4->isEnabled() && !F.Label5->isEnabled() && !F.Label6->isEnabled() &&
               !F.TamperSC->isEnabled() && !F.TamperNotSc->isEnabled();
    }
    static bool NoneChecked(const TMainForm& F) {
        return !F.SCRadio->isChecked() && !F.NotSCRadio->isChecked() && !F.TamperSC->isChecked() &&
               !F.TamperNotSc->isChecked();
    }

    // Idle: port controls enabled, caption "Подключить", both groups
    // disabled and unchecked.
    static void ExpectIdle(const TMainForm& F) {
        EXPECT_TRUE(F.PortsComboBox->isEnabled());
        EXPECT_TRUE(F.RefreshPortsSpeedBut->isEnabled());
        EXPECT_TRUE(F.ConnectButton->isEnabled());
        EXPECT_EQ(F.ConnectButton->text(), QStringLiteral("Подключить"));
        EXPECT_TRUE(LoopDisabled(F));
        EXPECT_TRUE(TamperDisabled(F));
        EXPECT_TRUE(NoneChecked(F));
    }

    static constexpr int TimestampLength = 23; // "yyyy.mm.dd hh:mm:ss.zzz"

    // The window's firmware rules (the built-in text, from a file of the test's).
    TFilter Rules;
    std::unique_ptr<TMainForm> Form;
    std::vector<TBox> Boxes;
};

// The window and a simulated detector for it to talk to.
class TDetectorFormFixture : public TFormFixture {
protected:
    void SetUp() override {
        TFormFixture::SetUp();
        std::string Reason;
        Sim = MakeTestDetector(Reason);
        if (!Sim)
            GTEST_SKIP() << Reason;
    }
    void TearDown() override {
        TFormFixture::TearDown();
        Sim.reset();
    }

    // A fresh detector with `Options`.
    TTestDetector& StartDetector(const TSimOptions& Options = {}) {
        EXPECT_TRUE(Sim->Start(Options));
        return *Sim;
    }
    QString PortOption() const { return QString::fromStdString("--port=" + Sim->PortPath()); }

    std::unique_ptr<TTestDetector> Sim;
};
