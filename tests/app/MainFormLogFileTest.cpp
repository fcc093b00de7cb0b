// Saving the exchange log to a file from its context menu.
#include "app/TErrorBox.h"
#include "app/TQtTexts.h"
#include "tests/app/TFormFixture.h"

#include <QAction>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

namespace {

// A text file's line end on this system.
#ifdef Q_OS_WIN
const QByteArray LineEnd = "\r\n";
#else
const QByteArray LineEnd = "\n";
#endif

QAction* SaveAction(const TMainForm& F) {
    for (QAction* Action : F.Log->actions())
        if (Action->text() == QStringLiteral("Сохранить в файл…"))
            return Action;
    return nullptr;
}

class MainFormLogFile : public TFormFixture {
protected:
    void TearDown() override {
        TMainForm::SaveFileHook = nullptr;
        TFormFixture::TearDown();
    }

    // Answers the file dialog with `Answer` and notes what it suggested.
    void AnswerDialog(const QString& Answer) {
        TMainForm::SaveFileHook = [this, Answer](const QString&, const QString& Start) {
            Suggested = Start;
            return Answer;
        };
    }

    static QByteArray Contents(const std::filesystem::path& Path) {
        QFile File(QString::fromStdU16String(Path.u16string()));
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray("<unreadable>");
    }

    QString Suggested;
};

// Every entry whole (a flood's too), in UTF-8, one a line; an older file of
// the same name is replaced.
TEST_F(MainFormLogFile, contextMenuSavesTheWholeLog) {
    TMainForm& F = Open();
    F.AddLog("<< +v");
    F.AddLog("ТQH3.001.007\r\nOK\r\n");
    F.AddLog(std::string(5000, 'z'));
    ASSERT_EQ(F.Log->count(), 4);
    const auto Path = TempDir() / u8"журнал.txt";
    std::ofstream(Path) << "an older and much longer file that is replaced as a whole\n";

    AnswerDialog(QString::fromStdU16String(Path.u16string()));
    QAction* Save = SaveAction(F);
    ASSERT_NE(Save, nullptr);
    Save->trigger();

    QByteArray Expected;
    for (int I = 0; I < F.Log->count(); ++I)
        Expected += F.LogEntry(I).toUtf8() + LineEnd;
    EXPECT_EQ(Contents(Path), Expected);
    EXPECT_TRUE(Contents(Path).contains("\xD0\xA2QH3.001.007" + LineEnd)); // a Cyrillic Т in UTF-8
    EXPECT_TRUE(Contents(Path).contains(QByteArray(5000, 'z')));
    EXPECT_TRUE(Boxes.empty());

    // The dialog starts on a name with the date and time.
    const QRegularExpression Name(
        QStringLiteral(R"(/detector-setup-log-\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}\.txt$)"));
    EXPECT_TRUE(Name.match(Suggested).hasMatch()) << Suggested.toStdString();
    EXPECT_EQ(
        TMainForm::DefaultLogFileName(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::LocalTime)),
        QStringLiteral("detector-setup-log-2026-03-04_05-06-07.txt"));
}

TEST_F(MainFormLogFile, cancelWritesNothingAndFailureIsShown) {
    TMainForm& F = Open();
    F.AddLog("<< +v");

    AnswerDialog({});
    SaveAction(F)->trigger();
    EXPECT_TRUE(Boxes.empty());

    const auto Missing = TempDir() / "no-such-folder" / "log.txt";
    AnswerDialog(QString::fromStdU16String(Missing.u16string()));
    SaveAction(F)->trigger();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Caption, QStringLiteral("Ошибка"));
    EXPECT_TRUE(Boxes[0].Text.startsWith(QStringLiteral("Не удалось сохранить журнал")));
    EXPECT_FALSE(Boxes[0].Detail.isEmpty());
    EXPECT_FALSE(std::filesystem::exists(Missing));
}

// Qt's own texts (the dialog's buttons, a box's) are in Russian by the time
// the dialog or a box can appear, where the translation is installed.
TEST_F(MainFormLogFile, qtTextsAreRussianOnceTheDialogOrABoxCanAppear) {
    const auto Cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    TMainForm& F = Open();
    QString InDialog;
    TMainForm::SaveFileHook = [&](const QString&, const QString&) {
        InDialog = Cancel();
        return QString();
    };
    SaveAction(F)->trigger();
    QString InBox;
    TMainForm::MessageBoxHook = [&](const QString&, const QString&, const QString&) {
        InBox = Cancel();
    };
    TErrorBox::Show(&F, QStringLiteral("Ошибка"), QStringLiteral("Текст"));
    if (!TQtTexts::Load())
        GTEST_SKIP() << "Qt's translation is not installed here (Linux: the "
                        "qt6-translations-l10n package)";
    EXPECT_EQ(InDialog, QStringLiteral("Отмена"));
    EXPECT_EQ(InBox, QStringLiteral("Отмена"));
}

class MainFormLogFileInAWait : public TDetectorFormFixture {
protected:
    void TearDown() override {
        TMainForm::SaveFileHook = nullptr;
        TDetectorFormFixture::TearDown();
    }
};

// On the real clock: asked for while a write waits for its slow reply, the
// dialog opens only once the write is over, so the exchange keeps its time.
TEST_F(MainFormLogFileInAWait, saveAskedInsideAWaitOpensAfterIt) {
    StartDetector();
    TMainForm& F = Open({PortOption()});
    F.ConnectButton->click();
    ASSERT_TRUE(F.SCRadio->isChecked());

    bool Asked = false;
    bool BusyWhenAsked = true;
    std::size_t CommandsWhenAsked = 0;
    TMainForm::SaveFileHook = [&](const QString&, const QString&) {
        Asked = true;
        BusyWhenAsked = F.Controller().Busy();
        CommandsWhenAsked = Sim->Commands().size();
        return QString();
    };
    Sim->SetDelay(400);
    QTimer::singleShot(100, &F, [&F] { SaveAction(F)->trigger(); });
    F.NotSCRadio->click();
    Sim->SetDelay(0);
    for (int I = 0; I < 50 && !Asked; ++I) {
        QEventLoop Pause;
        QTimer::singleShot(20, &Pause, &QEventLoop::quit);
        Pause.exec();
    }

    ASSERT_TRUE(Asked);
    EXPECT_FALSE(BusyWhenAsked);
    EXPECT_EQ(CommandsWhenAsked, 3u); // "+v", "+ms", "+ms=00": the write was over
    EXPECT_TRUE(F.NotSCRadio->isChecked());
    EXPECT_TRUE(Boxes.empty()) << BoxTexts().join('|').toStdString();
}

} // namespace
