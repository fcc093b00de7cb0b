// The port list follows adapters plugged in and pulled out by itself: here
// links to pseudo-terminals appearing in and going from a folder that
// stands in for /dev, which the selector watches and lists instead of the
// system's. POSIX only.
#include "tests/app/TFormFixture.h"
#include "tests/app/TPortFolder.h"
#include "tests/support/PtyPair.h"

namespace {

class MainFormPortsFollow : public TFormFixture, protected TPortFolder {
protected:
    static QStringList Listed(const TMainForm& F) { return TPortFolder::Listed(*F.PortsComboBox); }
    static QString Selected(const TMainForm& F) { return TPortFolder::Selected(*F.PortsComboBox); }
};

TEST_F(MainFormPortsFollow, followsAdaptersPluggedAndPulledKeepingTheChosenPort) {
    TPtyPair Pty1, Pty2, Pty3;
    ASSERT_TRUE(Pty1.Valid() && Pty2.Valid() && Pty3.Valid());
    TMainForm& F = Open();
    EXPECT_EQ(F.PortsComboBox->count(), 0);
    ASSERT_TRUE(F.PortsComboBox->Following());

    // Into an empty list: listed and selected, with its tip.
    Plug("ttyQA1", Pty1);
    ASSERT_TRUE(WaitFor([&] { return F.PortsComboBox->count() == 1; }));
    EXPECT_EQ(Selected(F), Q("ttyQA1"));
    EXPECT_EQ(F.SelectedPort(), Path("ttyQA1"));
    EXPECT_EQ(F.PortsComboBox->toolTip(), Q("ttyQA1"));

    // Another one while the user has chosen none: in its place in the
    // order, and selected, being the adapter just plugged in.
    Plug("ttyQA0", Pty2);
    ASSERT_TRUE(WaitFor([&] { return F.PortsComboBox->count() == 2; }));
    EXPECT_EQ(Listed(F), Expected({"ttyQA0", "ttyQA1"}));
    EXPECT_EQ(Selected(F), Q("ttyQA0"));

    // The user's choice stays while other adapters come and go.
    F.PortsComboBox->setCurrentIndex(1);
    Plug("ttyQA2", Pty3);
    ASSERT_TRUE(WaitFor([&] { return F.PortsComboBox->count() == 3; }));
    EXPECT_EQ(Selected(F), Q("ttyQA1"));
    Pull("ttyQA0");
    ASSERT_TRUE(WaitFor([&] { return F.PortsComboBox->count() == 2; }));
    EXPECT_EQ(Listed(F), Expected({"ttyQA1", "ttyQA2"}));
    EXPECT_EQ(Selected(F), Q("ttyQA1"));

    // The chosen one pulled: the first is selected; plugged back in, it is
    // selected again.
    Pull("ttyQA1");
    ASSERT_TRUE(WaitFor([&] { return F.PortsComboBox->count() == 1; }));
    EXPECT_EQ(Selected(F), Q("ttyQA2"));
    EXPECT_EQ(F.PortsComboBox->toolTip(), Q("ttyQA2"));
    Plug("ttyQA1", Pty1);
    ASSERT_TRUE(WaitFor([&] { return F.PortsComboBox->count() == 2; }));
    EXPECT_EQ(Selected(F), Q("ttyQA1"));

    // The refresh button still rebuilds the list and selects its first.
    F.RefreshPortsSpeedBut->click();
    EXPECT_EQ(Listed(F), Expected({"ttyQA1", "ttyQA2"}));
    EXPECT_EQ(Selected(F), Q("ttyQA1"));
    F.PortsComboBox->setCurrentIndex(1);
    F.RefreshPortsSpeedBut->click();
    EXPECT_EQ(Selected(F), Q("ttyQA1"));

    // Everything pulled: an empty list, nothing selected.
    Pull("ttyQA1");
    Pull("ttyQA2");
    ASSERT_TRUE(WaitFor([&] { return F.PortsComboBox->count() == 0; }));
    EXPECT_EQ(F.PortsComboBox->currentIndex(), -1);
    EXPECT_EQ(F.PortsComboBox->toolTip(), QString());
    EXPECT_TRUE(Boxes.empty()) << BoxTexts().join('|').toStdString();
}

// While a detector is connected the list stands still; once disconnected
// it shows what changed meanwhile, the connected port still selected. The
// ports named on the command line stay first throughout.
TEST_F(MainFormPortsFollow, standsStillWhileConnectedAndFollowsAfterwards) {
    std::string Reason;
    const std::unique_ptr<TTestDetector> Sim = MakeTestDetector(Reason);
    if (!Sim)
        GTEST_SKIP() << Reason;
    ASSERT_TRUE(Sim->Start());
    TPtyPair Other;
    ASSERT_TRUE(Other.Valid());
    TPtyPair Named;
    ASSERT_TRUE(Named.Valid());
    Plug("ttyQA5", Sim->PortPath());
    TMainForm& F = Open({QString::fromStdString("--port=" + Named.SlavePath())});
    ASSERT_EQ(Listed(F), QStringList({QString::fromStdString(Named.SlavePath()), Q("ttyQA5")}));
    F.PortsComboBox->setCurrentIndex(1);
    F.ConnectButton->click();
    ASSERT_EQ(F.ConnectButton->text(), QStringLiteral("Отключить"));

    Plug("ttyQA0", Other);
    RunFor(2000); // longer than the list takes to follow
    EXPECT_EQ(Listed(F), QStringList({QString::fromStdString(Named.SlavePath()), Q("ttyQA5")}));
    EXPECT_EQ(Selected(F), Q("ttyQA5"));

    F.ConnectButton->click();
    ASSERT_EQ(F.ConnectButton->text(), QStringLiteral("Подключить"));
    ASSERT_TRUE(WaitFor([&] { return F.PortsComboBox->count() == 3; }));
    EXPECT_EQ(Listed(F),
              QStringList({QString::fromStdString(Named.SlavePath()), Q("ttyQA0"), Q("ttyQA5")}));
    EXPECT_EQ(Selected(F), Q("ttyQA5"));
    EXPECT_TRUE(Boxes.empty()) << BoxTexts().join('|').toStdString();
}

} // namespace
