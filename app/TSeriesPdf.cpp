/*
 * Lays the document out from the top of the page down and saves it through a QSaveFile, which
 * replaces the target only at commit. The lambdas in Write share the painter, the running height Y
 * and the page number: lines and rows are drawn at Y and move it down, and a page break sets it
 * back to the top. The footer has to go on a page before the next one is begun. Painter and writer
 * must both be finished before the commit.
 */
#include "app/TSeriesPdf.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {

// Drawn in points (72 a inch) on A4 in landscape, which gives the reasons
// room on one line, with 15 mm margins.
constexpr int PointsPerInch = 72;
// 15 mm / 25.4 * 72 gives about 42.5 points.
constexpr double Margin = 15 / 25.4 * PointsPerInch;
constexpr double CellPadding = 3;

// How wide each column is, as a share of the page's width: the number, the
// time, the firmware, the two modes and the result are short; the reason
// takes what remains.
constexpr double ColumnShares[] = {0.05, 0.10, 0.17, 0.09, 0.09, 0.12, 0.38};

// The first installed candidate wins, so Tahoma is used only where DejaVu Sans and Arial are both
// missing.
QFont DocumentFont(double Points, bool Bold) {
    // A font with Cyrillic that every system here has; Qt falls back on its
    // own where it is missing.
    const QStringList Families = QFontDatabase::families();
    QString Family = QStringLiteral("Arial");
    for (const QString& Candidate :
         {QStringLiteral("DejaVu Sans"), QStringLiteral("Arial"), QStringLiteral("Tahoma")})
        if (Families.contains(Candidate)) {
            Family = Candidate;
            break;
        }
    QFont Font(Family);
    Font.setPointSizeF(Points);
    Font.setBold(Bold);
    return Font;
}

} // namespace

bool TSeriesPdf::Write(const QString& Path, QString* Reason) const {
    // The data goes to a temporary file, so a return before the commit leaves an earlier file at
    // `Path` untouched.
    QSaveFile File(Path);
    if (!File.open(QIODevice::WriteOnly)) {
        if (Reason)
            *Reason = File.errorString();
        return false;
    }
    {
        // The block ends the lives of the painter and the writer, in that order, before the file
        // under them is committed.
        QPdfWriter Writer(&File);
        // At 72 dots an inch one painter unit is one point, so the sizes below can be used as they
        // are. The layout has no margins of its own, which puts the origin at the sheet's corner;
        // Area supplies the margins instead.
        Writer.setResolution(PointsPerInch);
        Writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
        Writer.setTitle(Title);
        Writer.setCreator(QStringLiteral("detector-setup"));
        QPainter Painter;
        if (!Painter.begin(&Writer)) {
            if (Reason)
                *Reason = QStringLiteral("не удалось начать документ");
            File.cancelWriting();
            return false;
        }
        // The size comes in portrait, 595 by 842 points; transposed it is 842 by 595 and matches
        // the landscape layout. Area is then about 757 wide and ends near 552.5.
        const QRectF Page(QPointF(0, 0),
                          QPageSize(QPageSize::A4).size(QPageSize::Point).transposed());
        const QRectF Area = Page.adjusted(Margin, Margin, -Margin, -Margin);
        const QFont HeadingFont = DocumentFont(16, true);
        const QFont TextFont = DocumentFont(10, false);
        const QFont HeaderFont = DocumentFont(9, true);
        const QFont CellFont = DocumentFont(9, false);
        const QFont FooterFont = DocumentFont(8, false);

        // The seven shares add up to 1.00, so seven columns fill Area exactly; the last gets 0.38
        // * 757, about 288 points.
        std::vector<double> Widths;
        for (qsizetype I = 0; I < Columns.size(); ++I)
            Widths.push_back(Area.width() * (std::size_t(I) < std::size(ColumnShares)
                                                 ? ColumnShares[std::size_t(I)]
                                                 : 0.1));

        double Y = Area.top();
        int PageNumber = 1;
        // The font is set before measuring because the painter's boundingRect uses its current
        // font. Y moves by the wrapped height, so a long title pushes down what follows.
        const auto DrawLine = [&](const QString& Text, const QFont& Font) {
            Painter.setFont(Font);
            const QRectF Box(Area.left(), Y, Area.width(), Area.height());
            const QRectF Used = Painter.boundingRect(Box, Qt::TextWordWrap, Text);
            Painter.drawText(Box, Qt::TextWordWrap, Text);
            Y += Used.height() + 4;
        };
        // The height of a row of `Cells` in `Font`, each wrapped in its column.
        const auto RowHeight = [&](const QStringList& Cells, const QFont& Font) {
            // Starting from one line's height keeps a row of empty cells from collapsing. The
            // bound of 10000 leaves the wrapped text free to grow downwards; the padding is taken
            // off the width here just as DrawRow does.
            const QFontMetricsF Metrics(Font);
            double Height = Metrics.height();
            for (qsizetype I = 0; I < Cells.size() && I < qsizetype(Widths.size()); ++I)
                Height = std::max(
                    Height, Metrics
                                .boundingRect(QRectF(0, 0, Widths[I] - 2 * CellPadding, 10000),
                                              Qt::TextWordWrap, Cells[I])
                                .height());
            return Height + 2 * CellPadding;
        };
        // The shading is painted first, or it would cover the borders and text. A box is drawn for
        // each column even when `Cells` is shorter, so the grid stays complete.
        const auto DrawRow = [&](const QStringList& Cells, const QFont& Font, bool Shaded) {
            const double Height = RowHeight(Cells, Font);
            double X = Area.left();
            Painter.setFont(Font);
            if (Shaded)
                Painter.fillRect(QRectF(X, Y, Area.width(), Height), QColor(230, 230, 230));
            Painter.setPen(QPen(Qt::black, 0.5));
            for (qsizetype I = 0; I < qsizetype(Widths.size()); ++I) {
                const QRectF Cell(X, Y, Widths[I], Height);
                Painter.drawRect(Cell);
                Painter.drawText(
                    Cell.adjusted(CellPadding, CellPadding, -CellPadding, -CellPadding),
                    Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                    I < Cells.size() ? Cells[I] : QString());
                X += Widths[I];
            }
            Y += Height;
        };
        // Drawn in the bottom margin, below Area, so rows never have to leave room for it. It
        // leaves Y alone and shows PageNumber as it is at the call.
        const auto DrawFooter = [&] {
            Painter.setFont(FooterFont);
            Painter.drawText(QRectF(Area.left(), Area.bottom() + 4, Area.width(), Margin / 2),
                             Qt::AlignRight | Qt::AlignTop,
                             QStringLiteral("Страница %1").arg(PageNumber));
        };

        DrawLine(Title, HeadingFont);
        if (!Site.isEmpty())
            DrawLine(QStringLiteral("Объект: ") + Site, TextFont);
        if (!Customer.isEmpty())
            DrawLine(QStringLiteral("Заказчик: ") + Customer, TextFont);
        if (!Date.isEmpty())
            DrawLine(QStringLiteral("Дата: ") + Date, TextFont);
        Y += 8;
        DrawRow(Columns, HeaderFont, true);
        for (const QStringList& Row : Rows) {
            // The row is measured before it is drawn, so it isn't split between pages: at Y = 540
            // a row 17 high would end at 557, past 552.5, and goes to the next page under repeated
            // headings.
            if (Y + RowHeight(Row, CellFont) > Area.bottom()) {
                DrawFooter();
                if (!Writer.newPage())
                    break;
                ++PageNumber;
                Y = Area.top();
                DrawRow(Columns, HeaderFont, true);
            }
            DrawRow(Row, CellFont, false);
        }
        Y += 8;
        // The totals may also start a new page, this time without the column headings, as no rows
        // follow.
        if (Y + QFontMetricsF(TextFont).height() > Area.bottom()) {
            DrawFooter();
            Writer.newPage();
            ++PageNumber;
            Y = Area.top();
        }
        DrawLine(Totals, DocumentFont(10, true));
        if (!Legend.isEmpty())
            DrawLine(Legend, FooterFont);
        DrawFooter();
        // Ending the painter completes the PDF while the writer and its file still exist.
        Painter.end();
    }
    // A write error during the drawing also surfaces here, since commit then fails and the old
    // file stays.
    if (!File.commit()) {
        if (Reason)
            *Reason = File.errorString();
        return false;
    }
    return true;
}
