// The main window leads to the series window without a control of its own:
// a shortcut and the window's context menu open the program again with
// --series and the main window's arguments.
#include "app/TSeriesForm.h"
#include "app/TSeriesPdf.h"
#include "report/ReportTableText.h"
#include "tests/app/TFormFixture.h"

#include <QAction>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>

namespace {

using SeriesEntry = TFormFixture;

TEST_F(SeriesEntry, shortcutAndContextMenuOpenTheSeriesWithTheSameArguments) {
    std::vector<QStringList> Opened;
    TMainForm::OpenSeriesHook = [&](const QStringList& Arguments) { Opened.push_back(Arguments); };
    TMainForm& F = Open({QStringLiteral("QURVO"), QStringLiteral("--port=/dev/ttyUSB3")});

    EXPECT_EQ(F.contextMenuPolicy(), Qt::ActionsContextMenu);
    QAction* Series = nullptr;
    for (QAction* Action : F.actions())
        if (Action->text() == QStringLiteral("Настройка серии датчиков…"))
            Series = Action;
    ASSERT_NE(Series, nullptr);
    EXPECT_EQ(Series->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    Series->trigger();
    TMainForm::OpenSeriesHook = nullptr;

    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0], (QStringList{QStringLiteral("--series"), QStringLiteral("QURVO"),
                                      QStringLiteral("--port=/dev/ttyUSB3")}));
    EXPECT_TRUE(Boxes.empty());
}

} // namespace

namespace {

// The report goes by default to a file of the day in the user's documents
// folder; the window shows where.
TEST(SeriesReportFile, defaultIsAFileOfTheDayInTheDocumentsFolder) {
    const QDate Day(2026, 5, 4);
    const QString Path = TSeriesForm::DefaultReportPath(Day);
    EXPECT_TRUE(Path.endsWith(QStringLiteral("detector-setup-report-2026-05-04.jsonl")))
        << Path.toStdString();
    EXPECT_TRUE(QFileInfo(Path).isAbsolute()) << Path.toStdString();
    TFilter Rules;
    TSeriesForm Form({QStringLiteral("detector-setup"), QStringLiteral("--series")}, Rules);
    EXPECT_EQ(Form.ReportEdit->text(), TSeriesForm::DefaultReportPath(QDate::currentDate()));
}

} // namespace

namespace {

// The PDF writer on every platform (the Windows build's Qt has no print
// support, but its PDF writer is in QtGui): a document whose text, where
// pdftotext is there to read it, holds each line.
TEST(SeriesPdf, writesEveryLineInRussian) {
    TSeriesPdf Pdf;
    Pdf.Title = QStringLiteral("Отчёт о настройке датчиков");
    Pdf.Site = QStringLiteral("Склад № 3");
    Pdf.Customer = QStringLiteral("АО «Охрана»");
    Pdf.Date = QStringLiteral("04.05.2026");
    for (const std::string& Title : ReportColumnTitles())
        Pdf.Columns << QString::fromStdString(Title);
    Pdf.Rows = {{"1", "09:15:02", "TQH3.001.007", "НР", "—", "настроен", ""},
                {"2", "09:15:40", "TQH3.001.006", "НЗ", "—", "ошибка", "ошибка записи в прибор"}};
    Pdf.Totals = QStringLiteral("Итого: настроено 1, с ошибкой 1, отказано 0");
    const auto Dir = std::filesystem::temp_directory_path() /
                     ("app_tests-pdf-" + std::to_string(QCoreApplication::applicationPid()));
    std::filesystem::create_directories(Dir);
    const QString Path = QString::fromStdString((Dir / "box.pdf").string());
    QString Reason;
    ASSERT_TRUE(Pdf.Write(Path, &Reason)) << Reason.toStdString();
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    EXPECT_TRUE(File.read(5) == "%PDF-");
    File.close();

    const QString PdfToText = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (!PdfToText.isEmpty()) {
        QProcess Reader;
        Reader.start(PdfToText, {QStringLiteral("-layout"), Path, QStringLiteral("-")});
        ASSERT_TRUE(Reader.waitForFinished(20000));
        QStringList Lines = QString::fromUtf8(Reader.readAllStandardOutput()).split('\n');
        for (QString& Line : Lines)
            Line = Line.simplified();
        for (const QString& Line :
             {Pdf.Title, QStringLiteral("Объект: Склад № 3"),
              QStringLiteral("Заказчик: АО «Охрана»"), QStringLiteral("Дата: 04.05.2026"),
              Pdf.Columns.join(' '), Pdf.Rows[0].join(' ').simplified(), Pdf.Rows[1].join(' '),
              Pdf.Totals})
            EXPECT_TRUE(Lines.contains(Line)) << "no line " << Line.toStdString();
    }
    std::error_code Ignored;
    std::filesystem::remove_all(Dir, Ignored);
}

} // namespace
