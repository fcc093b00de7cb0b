// The main window leads to the series window without a control of its own:
// a shortcut and the window's context menu open the program again with
// --series and the main window's arguments.
#include "app/TSeriesForm.h"
#include "app/TSeriesPdf.h"
#include "report/ReportTableText.h"
#include "tests/app/PdfPages.h"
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

// A PDF's pages as pdftotext reads them, each line with its spaces made
// single; empty when pdftotext is not installed.
std::vector<QStringList> PdfPages(const QString& Path) {
    const QString PdfToText = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (PdfToText.isEmpty())
        return {};
    return PdfPages(PdfToText, Path);
}

// However many detectors, every page has the heading, the column headings
// and «Страница N из M»; a row is on one page only; the totals, the legend
// and the signature lines are on the last page with the last rows, never
// alone (a box of 20 filled the first page and left them alone on the
// second).
TEST(SeriesPdf, everyPageIsWholeAndTheEndGoesWithTheLastRows) {
    const auto Dir = std::filesystem::temp_directory_path() /
                     ("app_tests-pages-" + std::to_string(QCoreApplication::applicationPid()));
    std::filesystem::create_directories(Dir);
    const QString Path = QString::fromStdString((Dir / "box.pdf").string());
    for (int Count = 0; Count <= 70; ++Count) {
        SCOPED_TRACE(Count);
        TSeriesPdf Pdf;
        Pdf.Title = QStringLiteral("Отчёт о настройке датчиков");
        Pdf.Site = QStringLiteral("Склад № 3");
        Pdf.Customer = QStringLiteral("АО «Охрана»");
        Pdf.Installer = QStringLiteral("Петров П. П.");
        Pdf.Date = QStringLiteral("04.05.2026");
        Pdf.Modes = QStringLiteral("шлейф — нормально разомкнутый");
        Pdf.Source = QStringLiteral("detector-setup 1.0.0 · файл отчёта: box.jsonl");
        for (const std::string& Title : ReportColumnTitles())
            Pdf.Columns << QString::fromStdString(Title);
        for (int I = 1; I <= Count; ++I)
            Pdf.Rows.push_back({QString::number(I),
                                QStringLiteral("09:15:%1").arg(I % 60, 2, 10, QLatin1Char('0')),
                                QStringLiteral("TQH3.001.%1").arg(I, 3, 10, QLatin1Char('0')),
                                QStringLiteral("НР"), QStringLiteral("—"),
                                QStringLiteral("настроен"), QString()});
        Pdf.Totals = QStringLiteral("Итого: настроено %1, с ошибкой 0, отказано 0").arg(Count);
        Pdf.Legend = QString::fromStdString(ReportLegendText());
        QString Reason;
        ASSERT_TRUE(Pdf.Write(Path, &Reason)) << Reason.toStdString();

        const std::vector<TSeriesPdf::TPage>& Pages = Pdf.Pages();
        ASSERT_FALSE(Pages.empty());
        int Next = 0;
        for (const TSeriesPdf::TPage& Page : Pages) {
            EXPECT_EQ(Page.First, Next);
            EXPECT_TRUE(Page.Count > 0 || Count == 0);
            Next += Page.Count;
        }
        EXPECT_EQ(Next, Count);
        // Read back where the page break comes, and around it.
        if (!(Count == 1 || Count == 20 || Count == 45 || Count == 70) ||
            QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            continue;
        const std::vector<QStringList> Text = PdfPages(Path);
        ASSERT_EQ(Text.size(), Pages.size());
        const int PageCount = int(Pages.size());
        for (int P = 0; P < PageCount; ++P) {
            SCOPED_TRACE(P);
            const QStringList& Lines = Text[std::size_t(P)];
            for (const QString& Line :
                 {Pdf.Title, QStringLiteral("Объект: Склад № 3"),
                  QStringLiteral("Заказчик: АО «Охрана»"),
                  QStringLiteral("Монтажник: Петров П. П."), QStringLiteral("Дата: 04.05.2026"),
                  QStringLiteral("Заданные режимы: шлейф — нормально разомкнутый"),
                  Pdf.Columns.join(' ')})
                EXPECT_TRUE(Lines.contains(Line)) << "no line " << Line.toStdString();
            const QString Whole = Lines.join(' ');
            EXPECT_TRUE(
                Whole.contains(QStringLiteral("Страница %1 из %2").arg(P + 1).arg(PageCount)))
                << Whole.toStdString();
            EXPECT_TRUE(Whole.contains(Pdf.Source)) << Whole.toStdString();
            const TSeriesPdf::TPage& Page = Pages[std::size_t(P)];
            for (int I = Page.First; I < Page.First + Page.Count; ++I)
                EXPECT_TRUE(Lines.contains(Pdf.Rows[std::size_t(I)].join(' ').simplified()))
                    << "no row " << I + 1;
            const bool Last = P + 1 == PageCount;
            EXPECT_EQ(Lines.contains(Pdf.Totals), Last);
            EXPECT_EQ(Whole.contains(Pdf.Legend), Last) << Whole.toStdString();
            EXPECT_EQ(Whole.count(QStringLiteral("Подпись:")), Last ? 2 : 0);
            EXPECT_EQ(Whole.count(QStringLiteral("Ф. И. О.:")), Last ? 2 : 0);
            EXPECT_EQ(Whole.contains(QStringLiteral("Монтажник Заказчик")), Last);
        }
    }
    std::error_code Ignored;
    std::filesystem::remove_all(Dir, Ignored);
}

} // namespace
