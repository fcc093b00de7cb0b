/*
 * Assembles the contents of the report PDF from a table and the user's heading; the report helpers
 * supply UTF-8 text, converted here to Qt strings.
 */
#include "app/SeriesPdfDocument.h"

#include "app/QtStrings.h"
#include "report/ReportTableText.h"

#include <QFileInfo>

QString ToolVersionText() {
    // DS_VERSION must be a string literal, since the compiler joins it to the text before it.
    return QStringLiteral("detector-setup " DS_VERSION);
}

TSeriesPdf SeriesPdfDocument(const TReportTable& Table, const TSeriesPdfHeading& Heading) {
    TSeriesPdf Pdf;
    Pdf.Title = QStringLiteral("Отчёт о настройке датчиков");
    Pdf.Site = Heading.Site;
    Pdf.Customer = Heading.Customer;
    Pdf.Installer = Heading.Installer;
    const std::string Days = ReportDaysText(Table);
    Pdf.Date = Days.empty() ? Heading.Today.toString(QStringLiteral("dd.MM.yyyy"))
                            : QString::fromStdString(Days);
    const std::string Modes = ReportAskedModesText(Table);
    Pdf.Modes =
        Modes.empty() ? QStringLiteral("в отчёте не записаны") : QString::fromStdString(Modes);
    Pdf.Source = ToolVersionText();
    // Only the file name is shown: "/home/reports/a.txt" gives "a.txt".
    if (!Heading.ReportPath.isEmpty())
        Pdf.Source += QStringLiteral(" · файл отчёта: ") + QFileInfo(Heading.ReportPath).fileName();
    Pdf.Columns = QtStrings(ReportColumnTitles());
    // Decided once for the whole table, so every row is formatted with the same choice about
    // dates.
    const bool WithDate = ReportSpansDays(Table);
    for (const TReportRow& Row : Table.Rows())
        Pdf.Rows.push_back(QtStrings(ReportRowCells(Row, WithDate)));
    Pdf.Totals = QString::fromStdString(ReportTotalsText(Table.Totals()));
    Pdf.Legend = QString::fromStdString(ReportLegendText());
    return Pdf;
}
