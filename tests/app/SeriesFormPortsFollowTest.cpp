// The series window's port list follows adapters plugged in and pulled out
// while no series runs, as the main window's does: links to
// pseudo-terminals appear in and go from a folder that stands in for /dev.
// While a series holds its port the list stands still, and afterwards it
// shows what changed meanwhile, the series' port still selected. On the
// real clock. POSIX only.
#include "app/TErrorBox.h"
#include "app/TResultSound.h"
#include "app/TSeriesForm.h"
#include "tests/app/TPortFolder.h"
#include "tests/support/HeldExclusive.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TTempDir.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

class SeriesFormPortsFollow : public ::testing::Test, protected TPortFolder {
protected:
    void SetUp() override {
        TErrorBox::Hook = [this](const QString& Caption, const QString& Text,
                                 const QString& Detail) {
            Boxes << Caption + "|" + Text + "|" + Detail;
        };
        TResultSound::Hook = [](TResultSound::TKind) {};
    }
    void TearDown() override {
        Form.reset();
        TErrorBox::Hook = nullptr;
        TResultSound::Hook = nullptr;
    }

    // The window on the system's clock, the loop to be set normally open,
    // the report in the test's folder.
    TSeriesForm& Open() {
        Form = std::make_unique<TSeriesForm>(
            QStringList{QStringLiteral("/opt/ds/detector-setup"), QStringLiteral("--series")},
            Rules);
        Form->show();
        Form->LoopOpen->setChecked(true);
        Form->ReportEdit->setText(QString::fromStdString((Reports.Path() / "box.jsonl").string()));
        return *Form;
    }

    TTempDir Reports{"series-ports"};
    TFilter Rules; // the window's firmware rules, read when it is shown
    std::unique_ptr<TSeriesForm> Form;
    QStringList Boxes;
};

TEST_F(SeriesFormPortsFollow, followsAdaptersWhileNoSeriesRunsAndStandsStillWhileOneDoes) {
    TPtyPair Pty0, Pty1, Pty2;
    ASSERT_TRUE(Pty0.Valid() && Pty1.Valid() && Pty2.Valid());
    TSeriesForm& F = Open();
    TPortSelector& Ports = *F.PortsComboBox;
    EXPECT_EQ(Ports.count(), 0);
    ASSERT_TRUE(Ports.Following());

    // Into an empty list: listed and selected.
    Plug("ttyQA1", Pty1);
    ASSERT_TRUE(WaitFor([&] { return Ports.count() == 1; }));
    EXPECT_EQ(Selected(Ports), Q("ttyQA1"));
    // Another while the user has chosen none: in its place, and selected.
    Plug("ttyQA0", Pty0);
    ASSERT_TRUE(WaitFor([&] { return Ports.count() == 2; }));
    EXPECT_EQ(Listed(Ports), Expected({"ttyQA0", "ttyQA1"}));
    EXPECT_EQ(Selected(Ports), Q("ttyQA0"));
    // The user's choice stays while others come and go.
    Ports.setCurrentIndex(1);
    Plug("ttyQA2", Pty2);
    Pull("ttyQA0");
    ASSERT_TRUE(WaitFor([&] { return Listed(Ports) == Expected({"ttyQA1", "ttyQA2"}); }));
    EXPECT_EQ(Selected(Ports), Q("ttyQA1"));

    // A series on ttyQA1, waiting for a detector that never comes: an
    // adapter plugged in and another pulled meanwhile do not move the list.
    bool Held = false;
    bool Running = false;
    bool Enabled = true;
    QStringList WhileRunning;
    QTimer::singleShot(200, &F, [&] {
        Plug("ttyQA0", Pty0);
        Pull("ttyQA2");
    });
    QTimer::singleShot(2500, &F, [&] { // longer than the list takes to follow
        Running = F.Running();
        Held = HeldExclusive(Path("ttyQA1"));
        Enabled = Ports.isEnabled();
        WhileRunning = Listed(Ports);
        F.StopButton->click();
    });
    F.StartButton->click();
    ASSERT_TRUE(Running) << Boxes.join('\n').toStdString();
    EXPECT_TRUE(Held);
    EXPECT_FALSE(Enabled);
    EXPECT_EQ(WhileRunning, Expected({"ttyQA1", "ttyQA2"}));

    // Stopped: the list shows what changed, the series' port still chosen.
    EXPECT_FALSE(F.Running());
    ASSERT_TRUE(WaitFor([&] {
        return Listed(Ports) == Expected({"ttyQA0", "ttyQA1"});
    })) << Listed(Ports).join(' ').toStdString();
    EXPECT_EQ(Selected(Ports), Q("ttyQA1"));

    // Everything pulled: an empty list, nothing selected.
    Pull("ttyQA0");
    Pull("ttyQA1");
    ASSERT_TRUE(WaitFor([&] { return Ports.count() == 0; }));
    EXPECT_EQ(Ports.currentIndex(), -1);
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
}

} // namespace
