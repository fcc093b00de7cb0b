// The exchange log: entries, their timestamps, scrolling and copying.
#include "tests/app/TFormFixture.h"
#include "text/EConvertError.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScrollBar>

namespace {

using MainFormLog = TFormFixture;

TEST_F(MainFormLog, entriesAreTimestampedAndSplitAtCarriageReturns) {
    const struct {
        const char* Text;
        // An empty list means no entry at all, while a list holding one empty string means one
        // entry with nothing after its timestamp. In the last case the text splits at CR alone
        // into " a ", "b\n" and "\n c ", and trimming then removes the line feeds too.
        QStringList Messages;
    } Cases[] = {
        {"", {""}},           // an empty wait still leaves an entry
        {"a\nb", {"a\nb"}},   // no CR: one entry, LF kept
        {"  x  ", {"  x  "}}, // single line: untrimmed
        {" \r\n\t\n \r", {}}, // only breaks and blanks: nothing
        {"TQH3.001.007\r\nOK\r\n", {"TQH3.001.007", "OK"}},
        {" a \rb\n\r\n c ", {"a", "b", "c"}}, // multi-line: trimmed, empties skipped
    };
    const QRegularExpression Stamp(
        QStringLiteral(R"(^\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}\.\d{3}: )"));
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        // The expected lists hold this case's messages alone, so each case needs a log without
        // entries from the one before.
        TMainForm& F = Open();
        F.AddLog(C.Text);
        EXPECT_EQ(LogMessagesShown(), C.Messages);
        for (int I = 0; I < F.Log->count(); ++I)
            EXPECT_TRUE(Stamp.match(F.Log->item(I)->text()).hasMatch())
                << F.Log->item(I)->text().toStdString();
    }
}

TEST_F(MainFormLog, formattedEntriesFillPlaceholders) {
    TMainForm& F = Open();
    F.AddLogFmt("%s %s", {"<<", "+v"});
    // A doubled percent sign gives one and takes no argument, so the single argument goes to %s.
    F.AddLogFmt("100%% %s", {"ok"});
    EXPECT_EQ(LogMessagesShown(), (QStringList{"<< +v", "100% ok"}));
    EXPECT_THROW(F.AddLogFmt("%s %s", {"<<"}), EConvertError);
}

TEST_F(MainFormLog, lastEntryStaysInView) {
    TMainForm& F = Open();
    for (int I = 0; I < 200; ++I)
        F.AddLog("line " + std::to_string(I));
    // Lets pending layout and scrolling finish before the scroll bar is read.
    QCoreApplication::processEvents();
    const QScrollBar* Bar = F.Log->verticalScrollBar();
    // Without a real scroll range the next check would pass trivially, with both values 0.
    EXPECT_GT(Bar->maximum(), 0);
    EXPECT_EQ(Bar->value(), Bar->maximum());
    const QRect Last = F.Log->visualItemRect(F.Log->item(199));
    EXPECT_TRUE(F.Log->viewport()->rect().contains(Last)) << Last.y();
}

TEST_F(MainFormLog, selectedLinesAreCopiedInListOrder) {
    TMainForm& F = Open();
    F.AddLog("first\r\nsecond\r\nthird");
    // Selected bottom first, with the middle entry left out, so copying in the order of selection
    // would fail the test.
    F.Log->item(2)->setSelected(true);
    F.Log->item(0)->setSelected(true);
    const QString Expected = F.Log->item(0)->text() + "\n" + F.Log->item(2)->text();

    QGuiApplication::clipboard()->clear();
    QKeyEvent CtrlC(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    QCoreApplication::sendEvent(F.Log, &CtrlC);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Expected);

    // Cleared again so that the menu action can't pass on the text Ctrl+C left there.
    QGuiApplication::clipboard()->clear();
    QAction* Copy = nullptr;
    for (QAction* Action : F.Log->actions())
        if (Action->text() == QStringLiteral("Копировать"))
            Copy = Action;
    ASSERT_NE(Copy, nullptr);
    EXPECT_EQ(F.Log->contextMenuPolicy(), Qt::ActionsContextMenu);
    Copy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Expected);
}

// A flood of bytes makes one huge entry: shown cut short so the log stays
// quick to draw, copied whole.
TEST_F(MainFormLog, hugeEntryIsShownShortAndCopiedWhole) {
    TMainForm& F = Open();
    // 1,048,576 characters without a CR, hence a single entry.
    const std::string Flood(1 << 20, 'z');
    F.AddLog(Flood);
    ASSERT_EQ(F.Log->count(), 1);
    EXPECT_LT(F.Log->item(0)->text().size(), TMainForm::LogShownLength + 40);
    EXPECT_TRUE(F.Log->item(0)->text().contains(QStringLiteral("знаков")));
    // The 2 is for the colon and space between the timestamp and the message.
    EXPECT_EQ(F.LogEntry(0).size(), TimestampLength + 2 + static_cast<int>(Flood.size()));

    F.Log->item(0)->setSelected(true);
    F.CopyLogSelection();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), F.LogEntry(0));
}

} // namespace
