// The window at start-up: controls and their places, the administrator
// switch and the width it gives, the port list, a rules error, and the
// application's error handler.
#include "app/TApplication.h"
#include "tests/app/TFormFixture.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>

#include <fstream>
#include <stdexcept>

namespace {

using MainFormStart = TFormFixture;

TEST_F(MainFormStart, opensIdleWithSettingsDisabledAndUnchecked) {
    const TMainForm& F = Open();
    ExpectIdle(F);
    EXPECT_EQ(F.Log->count(), 0);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(F.windowTitle(), QStringLiteral("Настройка датчика"));
    EXPECT_EQ(F.font().pixelSize(), 11);
    EXPECT_EQ(F.height(), 292);
    EXPECT_EQ(F.minimumSize(), F.maximumSize()); // fixed size
    EXPECT_FALSE(F.windowIcon().isNull());
    EXPECT_FALSE(F.RefreshPortsSpeedBut->icon().isNull());
    EXPECT_FALSE(F.PortsComboBox->isEditable());
}

TEST_F(MainFormStart, controlsSitWhereLaidOut) {
    const TMainForm& F = Open();
    const struct {
        const QWidget* Control;
        const QWidget* Parent;
        QRect Rect; // labels: at least this size, as they fit their caption
    } Cases[] = {
        {F.Label2, F.GroupBox1, {16, 32, 29, 13}},
        {F.PortsComboBox, F.GroupBox1, {51, 29, 86, 21}},
        {F.RefreshPortsSpeedBut, F.GroupBox1, {143, 28, 23, 22}},
        {F.ConnectButton, F.GroupBox1, {16, 56, 150, 25}},
        {F.Panel1, F.SettingsGroupBox, {8, 16, 177, 73}},
        {F.LoopLabel, F.Panel1, {24, 3, 81, 13}},
        {F.SCRadio, F.Panel1, {24, 22, 15, 17}},
        {F.Label1, F.Panel1, {45, 23, 112, 13}},
        {F.NotSCRadio, F.Panel1, {24, 45, 14, 17}},
        {F.Label3, F.Panel1, {45, 46, 124, 13}},
        {F.Label4, F.SettingsGroupBox, {224, 19, 36, 13}},
        {F.TamperSC, F.SettingsGroupBox, {224, 38, 17, 17}},
        {F.Label5, F.SettingsGroupBox, {242, 39, 112, 13}},
        {F.TamperNotSc, F.SettingsGroupBox, {224, 61, 17, 17}},
        {F.Label6, F.SettingsGroupBox, {242, 62, 124, 13}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Control->objectName().toStdString());
        EXPECT_EQ(C.Control->parentWidget(), C.Parent);
        EXPECT_EQ(C.Control->pos(), C.Rect.topLeft());
        if (qobject_cast<const QLabel*>(C.Control)) {
            EXPECT_GE(C.Control->width(), C.Rect.width());
            EXPECT_EQ(C.Control->height(), C.Rect.height());
        } else {
            EXPECT_EQ(C.Control->size(), C.Rect.size());
        }
    }
    EXPECT_EQ(F.Panel1->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(F.ModeOf(F.SCRadio), TContactMode::NormallyClosed);
    EXPECT_EQ(F.ModeOf(F.NotSCRadio), TContactMode::NormallyOpen);
    EXPECT_EQ(F.ModeOf(F.TamperSC), TContactMode::NormallyClosed);
    EXPECT_EQ(F.ModeOf(F.TamperNotSc), TContactMode::NormallyOpen);
    EXPECT_FALSE(F.ModeOf(F.ConnectButton).has_value());
    EXPECT_EQ(F.GroupBox1->title(), QStringLiteral("Подключение"));
    EXPECT_EQ(F.SettingsGroupBox->title(), QStringLiteral("Настройка"));
    EXPECT_EQ(F.GroupBox3->title(), QStringLiteral("Обмен данными"));

    // Tab order: selector, refresh and connect buttons, the tamper pair, the
    // loop pair (normally open first), the log.
    const std::vector<const QWidget*> Expected = {
        F.PortsComboBox, F.RefreshPortsSpeedBut, F.ConnectButton, F.TamperSC,
        F.TamperNotSc,   F.NotSCRadio,           F.SCRadio,       F.Log};
    std::vector<const QWidget*> Chain;
    const QWidget* W = F.PortsComboBox;
    for (int Step = 0; Step < 200 && Chain.size() < Expected.size(); ++Step) {
        if (std::find(Expected.begin(), Expected.end(), W) != Expected.end() &&
            std::find(Chain.begin(), Chain.end(), W) == Chain.end())
            Chain.push_back(W);
        W = W->nextInFocusChain();
    }
    EXPECT_EQ(Chain, Expected);
}

// The mode comes from any argument but the program's path; it sets the
// outer width, and the groups follow it.
TEST_F(MainFormStart, modeSetsWidthAndGroupsFollow) {
    const QString Word = AdminArgument();
    QString Mixed = Word;
    for (qsizetype I = 1; I < Mixed.size(); I += 2) {
        Mixed[I] = Mixed[I].toUpper();
    }
    const struct {
        QString ProgramPath;
        QStringList Arguments;
        bool Admin;
    } Cases[] = {
        {"/opt/ds/detector-setup", {}, false},
        {"/opt/ds/detector-setup", {Word.toUpper()}, true},
        {"/opt/ds/detector-setup", {"-x", "--mode=x" + Mixed + "2"}, true},
        {"/home/" + Word + "/detector-setup", {"--verbose"}, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE((C.ProgramPath + " " + C.Arguments.join(' ')).toStdString());
        const TMainForm& F = Open(C.Arguments, nullptr, C.ProgramPath);
        EXPECT_EQ(F.AdminMode(), C.Admin);
        EXPECT_EQ(F.frameGeometry().width(), C.Admin ? 625 : 390);
        const int W = F.width(); // the client width, frame excluded
        EXPECT_EQ(F.GroupBox1->geometry(), QRect(3, 3, 172, 98));
        EXPECT_EQ(F.SettingsGroupBox->geometry(), QRect(181, 3, W - 184, 98));
        EXPECT_EQ(F.GroupBox3->geometry(), QRect(3, 107, W - 6, 182));
        EXPECT_EQ(F.Log->geometry(), QRect(2, 15, W - 10, 165));
        // The tamper pair lies within the settings group only when wide.
        EXPECT_EQ(F.TamperSC->geometry().right() < F.SettingsGroupBox->width(), C.Admin);
    }
}

TEST_F(MainFormStart, portOptionsComeFirstAndSurviveRefresh) {
    TMainForm& F = Open({"--port=/dev/sim-a", "--port=/dev/sim-b"});
    ASSERT_GE(F.PortsComboBox->count(), 2);
    EXPECT_EQ(F.PortsComboBox->itemText(0), QStringLiteral("sim-a"));
    EXPECT_EQ(F.PortsComboBox->itemText(1), QStringLiteral("sim-b"));
    EXPECT_EQ(F.PortsComboBox->currentIndex(), 0);

    const int Count = F.PortsComboBox->count();
    F.PortsComboBox->setCurrentIndex(1);
    F.RefreshPortsSpeedBut->click();
    EXPECT_EQ(F.PortsComboBox->count(), Count);
    EXPECT_EQ(F.PortsComboBox->itemText(0), QStringLiteral("sim-a"));
    EXPECT_EQ(F.PortsComboBox->currentIndex(), 0);
    EXPECT_EQ(F.SelectedPort(), "sim-a");
    EXPECT_TRUE(Boxes.empty());
}

// A bad rules file is reported with the program's title, and the rest of
// the show handler is skipped: the window keeps its design width, centred,
// and the port selector stays empty until the refresh button fills it. The
// rules read before the bad item serve meanwhile.
TEST_F(MainFormStart, rulesErrorLeavesTheDesignWidthAndAnEmptySelector) {
    const auto Path = TempDir() / "bad" / "settings.ini";
    std::filesystem::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary) << "[LOOP]\r\nTQH3.001=7,abc\r\n[TAMPER]\r\n";
    Rules.SetRulesPath(Path.string());

    for (const QStringList& Arguments :
         {QStringList{"--port=/dev/sim-a"}, QStringList{"--port=/dev/sim-a", AdminArgument()}}) {
        SCOPED_TRACE(Arguments.join(' ').toStdString());
        Boxes.clear();
        TMainForm& F = Open(Arguments);
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Caption, QStringLiteral("app_tests"));
        EXPECT_EQ(Boxes[0].Caption, TApplication::Title());
        EXPECT_EQ(Boxes[0].Text, QStringLiteral("'abc' is not a valid integer value."));
        EXPECT_TRUE(Boxes[0].Detail.isEmpty());
        EXPECT_EQ(F.width(), 619); // the client size at design time
        EXPECT_EQ(F.height(), 292);
        EXPECT_EQ(F.SettingsGroupBox->geometry(), QRect(181, 3, 435, 98));
        if (const QScreen* Screen = F.screen()) {
            // Within a pixel: the halves round when the display is scaled.
            EXPECT_NEAR(F.frameGeometry().center().x(), Screen->availableGeometry().center().x(),
                        1);
        }
        EXPECT_EQ(F.PortsComboBox->count(), 0);
        EXPECT_EQ(F.PortsComboBox->currentIndex(), -1);
        EXPECT_TRUE(Rules.CheckLoop("TQH3.001.007"));
        ExpectIdle(F);

        F.RefreshPortsSpeedBut->click();
        EXPECT_EQ(F.PortsComboBox->itemText(0), QStringLiteral("sim-a"));
        EXPECT_EQ(F.PortsComboBox->currentIndex(), 0);
        EXPECT_EQ(Boxes.size(), 1u);
        Form.reset();
    }
}

// A settings.ini that is a folder is no file: the built-in rules, no box. A
// bad item of a megabyte is shown by its beginning, and the box comes.
TEST_F(MainFormStart, folderMeansBuiltInRulesAndAHugeBadItemIsCutShort) {
    const auto Folder = TempDir() / "folder" / "settings.ini";
    std::filesystem::create_directories(Folder);
    Rules.SetRulesPath(Folder.string(), false);
    Open();
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(Rules.CheckLoop("TQH3.001.007"));
    Form.reset();

    const auto Path = TempDir() / "huge" / "settings.ini";
    std::filesystem::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary)
        << "[LOOP]\r\nTQH3.001=" << std::string(1 << 20, 'q') << "\r\n[TAMPER]\r\n";
    Rules.SetRulesPath(Path.string());
    Open();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, QString::fromStdString("'" + std::string(40, 'q') +
                                                    "…' is not a valid integer value."));
}

// The error handler adds a full stop after a last character above '.'.
TEST(ApplicationErrorHandler, addsFullStopAfterCharactersAboveIt) {
    const struct {
        const char* Message;
        QString Shown;
    } Cases[] = {
        {"abc", "abc."}, {"abc.", "abc."}, {"abc!", "abc!"},      {"x-", "x-"},
        {"x/", "x/."},   {"", ""},         {"ошибка", "ошибка."},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Message);
        const auto Error = std::make_exception_ptr(std::runtime_error(C.Message));
        EXPECT_EQ(TApplication::ErrorText(Error), C.Shown);
    }
    EXPECT_FALSE(TApplication::ErrorText(std::make_exception_ptr(42)).isEmpty());
}

} // namespace
