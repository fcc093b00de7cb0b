// The port selector: the name it shows and opens, what the open list and the
// tip say about each port.
#include "app/TPortItemDelegate.h"
#include "serial/PortDescription.h"
#include "tests/app/TFormFixture.h"
#include "tests/support/TTempDir.h"
#include "tests/support/TTestDetector.h"
#include "tests/support/TestPlatform.h"

#include <QElapsedTimer>

#include <QAbstractItemView>
#include <QAccessible>
#include <QStyleOptionViewItem>

namespace {

using MainFormPorts = TFormFixture;

// The open list's text for an item, as the window's delegate draws it.
class TListText : public TPortItemDelegate {
public:
    using TPortItemDelegate::TPortItemDelegate;
    QString Of(const QModelIndex& Index) const {
        QStyleOptionViewItem Option;
        initStyleOption(&Option, Index);
        return Option.text;
    }
};

TEST(PortNames, devicesUnderDevShowByTheirOwnName) {
    const struct {
        const char* Path;
        const char* Shown;
    } Cases[] = {
        {"/dev/ttyUSB0", "ttyUSB0"},
        {"/dev/ttyACM1", "ttyACM1"},
        {"/dev/ttyS0", "ttyS0"},
        {"ttyUSB3", "ttyUSB3"},       // already a device's own name
        {"COM5", "COM5"},             // Windows
        {"/dev/pts/7", "/dev/pts/7"}, // deeper under /dev: whole
        {"/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0",
         "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0"},
        {"/home/user/ttyUSB0", "/home/user/ttyUSB0"}, // elsewhere: whole
        {"/dev/", "/dev/"},
        {"/devices/ttyS1", "/devices/ttyS1"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(TMainForm::ShownPortName(C.Path), C.Shown) << C.Path;
}

TEST_F(MainFormPorts, selectorShowsNamesAndTellsWhatEachPortIs) {
    // A name after "--port" or after "--port=" alike.
    TMainForm& F = Open({"--port", "/dev/ttyQA7", "--port=ttyQA7", "--port", "/dev/pts/77",
                         "--port=/home/user/ttyQA7"});
    ASSERT_GE(F.PortsComboBox->count(), 3);
    EXPECT_EQ(F.PortsComboBox->itemText(0), QStringLiteral("ttyQA7")); // listed once
    EXPECT_EQ(F.PortsComboBox->itemText(1), QStringLiteral("/dev/pts/77"));
    EXPECT_EQ(F.PortsComboBox->itemText(2), QStringLiteral("/home/user/ttyQA7"));
    EXPECT_EQ(F.SelectedPort(), "ttyQA7"); // what is opened
    EXPECT_EQ(F.PortsComboBox->toolTip(), QStringLiteral("/dev/ttyQA7"));
    EXPECT_EQ(F.PortsComboBox->accessibleDescription(), QStringLiteral("/dev/ttyQA7"));
    F.PortsComboBox->setCurrentIndex(2);
    EXPECT_EQ(F.PortsComboBox->toolTip(), QStringLiteral("/home/user/ttyQA7"));

    // Every port, the system's included, carries its description; the open
    // list shows it beside the name, the tip beside the path.
    F.PortsComboBox->showPopup();
    const auto* Delegate = dynamic_cast<TPortItemDelegate*>(F.PortsComboBox->itemDelegate());
    ASSERT_NE(Delegate, nullptr);
    const TListText List;
    for (int I = 0; I < F.PortsComboBox->count(); ++I) {
        const QString Path = F.PortsComboBox->itemData(I).toString();
        SCOPED_TRACE(Path.toStdString());
        const QString Description =
            QString::fromStdString(DescribeCOMPort(Path.toStdString()).Text);
        EXPECT_EQ(F.PortsComboBox->itemData(I, TPortItemDelegate::DescriptionRole).toString(),
                  Description);
        EXPECT_EQ(F.PortsComboBox->itemData(I, Qt::ToolTipRole).toString(),
                  TPortItemDelegate::ListText(Path, Description));
        EXPECT_EQ(List.Of(F.PortsComboBox->model()->index(I, 0)),
                  TPortItemDelegate::ListText(F.PortsComboBox->itemText(I), Description));
        // The open list is wide enough for the line.
        EXPECT_GT(F.PortsComboBox->view()->minimumWidth(),
                  F.PortsComboBox->fontMetrics().horizontalAdvance(
                      List.Of(F.PortsComboBox->model()->index(I, 0))));
    }
    F.PortsComboBox->setItemData(0, QStringLiteral("FTDI FT232R USB UART (0403:6001)"),
                                 TPortItemDelegate::DescriptionRole);
    EXPECT_EQ(List.Of(F.PortsComboBox->model()->index(0, 0)),
              QStringLiteral("ttyQA7 — FTDI FT232R USB UART (0403:6001)"));
    EXPECT_GE(F.PortsComboBox->view()->minimumWidth(), F.PortsComboBox->width());
    F.PortsComboBox->hidePopup();
}

// The name shown is the name opened: a detector on a terminal outside /dev's
// top level connects under its whole path.
TEST_F(MainFormPorts, shownNameConnects) {
    std::string Reason;
    const std::unique_ptr<TTestDetector> Sim = MakeTestDetector(Reason);
    if (!Sim)
        GTEST_SKIP() << Reason;
    ASSERT_TRUE(Sim->Start());
    TMainForm& F = Open({QString::fromStdString("--port=" + Sim->PortPath())});
    EXPECT_EQ(F.PortsComboBox->currentText(),
              QString::fromStdString(TMainForm::ShownPortName(Sim->PortPath())));
    F.ConnectButton->click();
    EXPECT_EQ(F.ConnectButton->text(), QStringLiteral("Отключить"));
    EXPECT_TRUE(Boxes.empty()) << BoxTexts().join('|').toStdString();
}

// The list follows what the system announces, on each platform's own
// notifications: a port that comes is listed (and selected, the user having
// chosen none), one that goes is no longer.
TEST_F(MainFormPorts, listFollowsWhatTheSystemAnnounces) {
    TTempDir Folder("watch");
    std::vector<std::string> Ports = {"COM3"};
    TPortSelector::SystemPortsHook = {[&Ports] { return Ports; }, Folder.Path().string()};
    struct TReset {
        ~TReset() { TPortSelector::SystemPortsHook = {}; }
    } Reset;
    TMainForm& F = Open();
    if (!F.PortsComboBox->Following())
        GTEST_SKIP() << "the system refused to tell of device changes";
    ASSERT_EQ(F.PortsComboBox->count(), 1);
    auto WaitForCount = [&F](int Count) {
        QElapsedTimer Timer;
        Timer.start();
        while (F.PortsComboBox->count() != Count && Timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return F.PortsComboBox->count() == Count;
    };

    Ports = {"COM3", "COM7"};
    AnnouncePortChange(Folder.Path().string());
    ASSERT_TRUE(WaitForCount(2));
    EXPECT_EQ(F.PortsComboBox->itemText(1), QStringLiteral("COM7"));
    EXPECT_EQ(F.SelectedPort(), "COM7");

    Ports = {"COM3"};
    AnnouncePortChange(Folder.Path().string());
    ASSERT_TRUE(WaitForCount(1));
    EXPECT_EQ(F.SelectedPort(), "COM3");
    EXPECT_TRUE(Boxes.empty()) << BoxTexts().join('|').toStdString();
}

} // namespace
