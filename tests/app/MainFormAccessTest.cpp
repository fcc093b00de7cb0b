// The window for someone without a mouse or without sight: what a screen
// reader reads for each control, and setting a detector by keyboard alone.
#include "tests/app/TFormFixture.h"
#include "tests/support/TFakeClock.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QTimer>

namespace {

using Strings = std::vector<std::string>;

QString AccessibleText(QWidget* Control, QAccessible::Text Kind) {
    QAccessibleInterface* Interface = QAccessible::queryAccessibleInterface(Control);
    return Interface ? Interface->text(Kind) : QStringLiteral("<none>");
}

// The text of the label a control is labelled by (the relation a screen
// reader on Linux reads a combo box's label through).
QString LabelledBy(QWidget* Control) {
    QAccessibleInterface* Interface = QAccessible::queryAccessibleInterface(Control);
    if (!Interface)
        return QStringLiteral("<none>");
    for (const auto& [Label, Relation] : Interface->relations(QAccessible::Label))
        if (Label)
            return Label->text(QAccessible::Name);
    return {};
}

QAccessible::Role AccessibleRole(QWidget* Control) {
    QAccessibleInterface* Interface = QAccessible::queryAccessibleInterface(Control);
    return Interface ? Interface->role() : QAccessible::NoRole;
}

class MainFormAccess : public TDetectorFormFixture {
protected:
    // Opens the window and gives it the keyboard.
    TMainForm& OpenActive(const QStringList& Arguments, TClock* WaitClock = nullptr) {
        TMainForm& F = Open(Arguments, WaitClock);
        F.activateWindow();
        QElapsedTimer Waited;
        Waited.start();
        while (!F.isActiveWindow() && Waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_TRUE(F.isActiveWindow());
        return F;
    }

    static QWidget* Focused() { return QApplication::focusWidget(); }
    // A key pressed and released on the focused control, as typed.
    static void Key(Qt::Key Code, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        const QString Text = Code == Qt::Key_Space ? QStringLiteral(" ") : QString();
        QKeyEvent Press(QEvent::KeyPress, Code, Modifiers, Text);
        QCoreApplication::sendEvent(Focused(), &Press);
        if (QWidget* Target = Focused()) {
            QKeyEvent Release(QEvent::KeyRelease, Code, Modifiers, Text);
            QCoreApplication::sendEvent(Target, &Release);
        }
        QCoreApplication::processEvents();
    }

    TFakeClock Clock{0, 40};
};

TEST_F(MainFormAccess, everyControlHasTheNameItsLabelGivesIt) {
    StartDetector();
    TMainForm& F = Open({PortOption(), AdminArgument()});
    // Qt names a combo box by its value on Linux and lets the label relation
    // name it; elsewhere the label is its name.
#ifdef Q_OS_UNIX
    const bool Unix = true;
#else
    const bool Unix = false;
#endif
    const struct {
        QWidget* Control;
        QAccessible::Role Role;
        QString Name;        // null: the control's value (a combo box on Linux)
        QString Label;       // the label it is labelled by first; null: not checked
        QString Description; // null: not checked
    } Cases[] = {
        {F.PortsComboBox, QAccessible::ComboBox, Unix ? QString() : "Порт:", "Порт:", {}},
        {F.RefreshPortsSpeedBut, QAccessible::Button, "Обновить список портов", {}, {}},
        {F.ConnectButton, QAccessible::Button, "Подключить", {}, "Прибор не подключён"},
        {F.SCRadio, QAccessible::RadioButton, "нормально замкнутый", "нормально замкнутый",
         "Внешний шлейф"},
        {F.NotSCRadio, QAccessible::RadioButton, "нормально разомкнутый", "нормально разомкнутый",
         "Внешний шлейф"},
        {F.TamperSC, QAccessible::RadioButton, "нормально замкнутый", "нормально замкнутый",
         "Тампер"},
        {F.TamperNotSc, QAccessible::RadioButton, "нормально разомкнутый", "нормально разомкнутый",
         "Тампер"},
        {F.Log, QAccessible::List, "Обмен данными", {}, {}},
        {F.GroupBox1, QAccessible::Grouping, "Подключение", {}, {}},
        {F.SettingsGroupBox, QAccessible::Grouping, "Настройка", {}, {}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Control->objectName().toStdString());
        EXPECT_EQ(AccessibleRole(C.Control), C.Role);
        EXPECT_EQ(AccessibleText(C.Control, QAccessible::Name),
                  C.Name.isNull() ? AccessibleText(C.Control, QAccessible::Value) : C.Name);
        if (!C.Label.isNull()) {
            EXPECT_EQ(LabelledBy(C.Control), C.Label);
        }
        if (!C.Description.isNull()) {
            EXPECT_EQ(AccessibleText(C.Control, QAccessible::Description), C.Description);
        }
    }
    EXPECT_EQ(AccessibleText(F.PortsComboBox, QAccessible::Value),
              QString::fromStdString(Sim->PortPath()));
    // The labels stay what they were: the same caption, no mnemonic.
    EXPECT_EQ(F.Label1->text(), QStringLiteral("нормально замкнутый"));
    EXPECT_EQ(F.Label2->text(), QStringLiteral("Порт:"));

    // Connected, the button says to what.
    F.ConnectButton->click();
    ASSERT_EQ(F.ConnectButton->text(), QStringLiteral("Отключить"));
    EXPECT_EQ(AccessibleText(F.ConnectButton, QAccessible::Name), QStringLiteral("Отключить"));
    EXPECT_EQ(AccessibleText(F.ConnectButton, QAccessible::Description),
              QString::fromStdString("Подключён прибор TQH3.001.007, порт " + Sim->PortPath()));
    F.ConnectButton->click();
    EXPECT_EQ(AccessibleText(F.ConnectButton, QAccessible::Description),
              QStringLiteral("Прибор не подключён"));
}

// Tab, Space and the arrow keys alone: connect, change the loop both ways,
// disconnect. Each choice writes as a click does.
TEST_F(MainFormAccess, keyboardAloneConnectsAndChangesTheLoop) {
    StartDetector();
    TMainForm& F = OpenActive({PortOption()}, &Clock);
    ASSERT_EQ(Focused(), F.PortsComboBox);

    // Idle: the disabled radio buttons are passed over.
    std::vector<QWidget*> Chain;
    for (int I = 0; I < 4; ++I) {
        Key(Qt::Key_Tab);
        Chain.push_back(Focused());
    }
    EXPECT_EQ(Chain, (std::vector<QWidget*>{F.RefreshPortsSpeedBut, F.ConnectButton, F.Log,
                                            F.PortsComboBox}));

    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    ASSERT_EQ(Focused(), F.ConnectButton);
    Key(Qt::Key_Space);
    ASSERT_EQ(F.ConnectButton->text(), QStringLiteral("Отключить"));
    ASSERT_TRUE(F.SCRadio->isChecked());
    EXPECT_EQ(Sim->Commands(), (Strings{"+v", "+ms"}));

    // The loop pair comes next, on its chosen button; an arrow key moves to
    // the other button and chooses it.
    Key(Qt::Key_Tab);
    ASSERT_EQ(Focused(), F.SCRadio);
    Key(Qt::Key_Down);
    EXPECT_EQ(Focused(), F.NotSCRadio);
    EXPECT_TRUE(F.NotSCRadio->isChecked());
    EXPECT_EQ(Sim->Commands(), (Strings{"+v", "+ms", "+ms=00"}));
    EXPECT_EQ(Sim->LoopMode(), 0);
    Key(Qt::Key_Tab); // the pair is passed as one stop
    EXPECT_EQ(Focused(), F.Log);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), F.NotSCRadio);

    Key(Qt::Key_Up);
    EXPECT_EQ(Focused(), F.SCRadio);
    EXPECT_TRUE(F.SCRadio->isChecked());
    EXPECT_EQ(Sim->Commands(), (Strings{"+v", "+ms", "+ms=00", "+ms=01"}));
    EXPECT_EQ(Sim->LoopMode(), 1);

    // Back to the connect button and disconnect.
    while (Focused() != F.ConnectButton && Focused() != F.PortsComboBox)
        Key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(Focused(), F.ConnectButton);
    Key(Qt::Key_Space);
    ExpectIdle(F);
    EXPECT_TRUE(Boxes.empty()) << BoxTexts().join('|').toStdString();
}

// Administrator mode: the tamper pair comes before the loop pair, each as
// one stop on its chosen button, as laid out.
TEST_F(MainFormAccess, tabReachesBothPairsInTheirOrder) {
    TSimOptions Options;
    Options.TamperMode = 0;
    ASSERT_TRUE(Sim->Start(Options));
    TMainForm& F = OpenActive({PortOption(), AdminArgument()}, &Clock);
    F.ConnectButton->setFocus(Qt::TabFocusReason);
    Key(Qt::Key_Space);
    ASSERT_EQ(F.ConnectButton->text(), QStringLiteral("Отключить"));
    ASSERT_EQ(Focused(), F.ConnectButton);

    std::vector<QWidget*> Chain;
    for (int I = 0; I < 4; ++I) {
        Key(Qt::Key_Tab);
        Chain.push_back(Focused());
    }
    EXPECT_EQ(Chain, (std::vector<QWidget*>{F.TamperNotSc, F.SCRadio, F.Log, F.ConnectButton}));
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), F.Log);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), F.SCRadio);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Focused(), F.TamperNotSc);
    EXPECT_EQ(Sim->Commands(), (Strings{"+v", "+ms", "+mt"})); // moving writes nothing
}

// On the real clock: an arrow key pressed while a write waits for its slow
// reply is kept and carried out after it, as a click is.
TEST_F(MainFormAccess, keyInsideAWaitIsCarriedOutAfterIt) {
    StartDetector();
    TMainForm& F = OpenActive({PortOption()});
    F.ConnectButton->click();
    ASSERT_TRUE(F.SCRadio->isChecked());
    F.NotSCRadio->setFocus(Qt::OtherFocusReason);

    Sim->SetDelay(400);
    QTimer::singleShot(100, &F, [] { Key(Qt::Key_Up); });
    Key(Qt::Key_Space);
    Sim->SetDelay(0);

    EXPECT_EQ(Sim->Commands(), (Strings{"+v", "+ms", "+ms=00", "+ms=01"}));
    EXPECT_EQ(Sim->Overlaps(), 0);
    EXPECT_EQ(Sim->LoopMode(), 1);
    EXPECT_TRUE(F.SCRadio->isChecked());
    EXPECT_TRUE(Boxes.empty()) << BoxTexts().join('|').toStdString();
}

} // namespace
