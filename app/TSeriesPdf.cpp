#include "app/TSeriesPdf.h"

#include "text/SystemErrorText.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <numeric>

namespace {

// Drawn in points (72 a inch) on A4 in landscape, which gives the reasons
// room on one line, with 15 mm margins.
constexpr int PointsPerInch = 72;
constexpr double Margin = 15 / 25.4 * PointsPerInch;
constexpr double CellPadding = 3;
constexpr double LineGap = 3;
constexpr double FooterHeight = 14;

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

struct TFonts {
    QFont Heading = DocumentFont(16, true);
    QFont Text = DocumentFont(10, false);
    QFont Bold = DocumentFont(10, true);
    QFont Header = DocumentFont(9, true);
    QFont Cell = DocumentFont(9, false);
    QFont Small = DocumentFont(8, false);
};

// A line of text wrapped to `Width`: its height.
double TextHeight(const QString& Text, const QFont& Font, double Width) {
    return QFontMetricsF(Font)
        .boundingRect(QRectF(0, 0, Width, 100000), Qt::TextWordWrap, Text)
        .height();
}

} // namespace

bool TSeriesPdf::Write(const QString& Path, QString* Reason) const {
    QSaveFile File(Path);
    errno = 0;
    if (!File.open(QIODevice::WriteOnly)) {
        if (Reason)
            *Reason =
                errno != 0 ? QString::fromStdString(SystemErrorText(errno)) : File.errorString();
        return false;
    }
    const TFonts Fonts;
    const QRectF Page(QPointF(0, 0), QPageSize(QPageSize::A4).size(QPageSize::Point).transposed());
    const QRectF Area = Page.adjusted(Margin, Margin, -Margin, -Margin - FooterHeight);

    std::vector<double> Widths;
    for (qsizetype I = 0; I < Columns.size(); ++I)
        Widths.push_back(Area.width() * (std::size_t(I) < std::size(ColumnShares)
                                             ? ColumnShares[std::size_t(I)]
                                             : 0.1));
    // The height of a row of `Cells` in `Font`, each wrapped in its column.
    const auto RowHeight = [&](const QStringList& Cells, const QFont& Font) {
        double Height = QFontMetricsF(Font).height();
        for (qsizetype I = 0; I < Cells.size() && I < qsizetype(Widths.size()); ++I)
            Height = std::max(Height, TextHeight(Cells[I], Font, Widths[I] - 2 * CellPadding));
        return Height + 2 * CellPadding;
    };

    // The heading's lines, each with its font.
    std::vector<std::pair<QString, const QFont*>> Heading = {{Title, &Fonts.Heading}};
    const auto AddHeading = [&](const QString& Label, const QString& Value) {
        if (!Value.isEmpty())
            Heading.emplace_back(Label + Value, &Fonts.Text);
    };
    AddHeading(QStringLiteral("Объект: "), Site);
    AddHeading(QStringLiteral("Заказчик: "), Customer);
    AddHeading(QStringLiteral("Монтажник: "), Installer);
    AddHeading(QStringLiteral("Дата: "), Date);
    AddHeading(QStringLiteral("Заданные режимы: "), Modes);
    double HeadingHeight = 6;
    for (const auto& [Text, Font] : Heading)
        HeadingHeight += TextHeight(Text, *Font, Area.width()) + LineGap;
    const double HeaderHeight = RowHeight(Columns, Fonts.Header);
    const double Body = Area.height() - HeadingHeight - HeaderHeight;

    // The end: the totals, the legend and the signature lines.
    const double SignatureLine = QFontMetricsF(Fonts.Text).height() + 8;
    const double SignatureHeight = 14 + QFontMetricsF(Fonts.Bold).height() + 4 + 3 * SignatureLine;
    const double TailHeight =
        8 + TextHeight(Totals, Fonts.Bold, Area.width()) + LineGap +
        (Legend.isEmpty() ? 0 : TextHeight(Legend, Fonts.Small, Area.width())) + SignatureHeight;

    // The rows on the pages: as many as fit on each; a row taller than a
    // page (a reason pages long) is cut to the page.
    std::vector<double> Heights;
    for (const QStringList& Row : Rows)
        Heights.push_back(std::min(RowHeight(Row, Fonts.Cell), Body));
    FPages.clear();
    {
        TPage Current;
        double Used = 0;
        for (int I = 0; I < int(Heights.size()); ++I) {
            if (Current.Count > 0 && Used + Heights[std::size_t(I)] > Body) {
                FPages.push_back(Current);
                Current = {I, 0};
                Used = 0;
            }
            ++Current.Count;
            Used += Heights[std::size_t(I)];
        }
        FPages.push_back(Current);
        // The end goes with the last rows: when it does not fit beside them,
        // the last row moves on with it to a page of their own.
        TPage& Last = FPages.back();
        const double LastUsed = std::accumulate(Heights.begin() + Last.First,
                                                Heights.begin() + Last.First + Last.Count, 0.0);
        if (LastUsed + TailHeight > Body) {
            // Only a row pages long leaves the end no room beside it.
            const int Moved = Last.Count > 1 && Heights.back() + TailHeight <= Body ? 1 : 0;
            const TPage Next{Last.First + Last.Count - Moved, Moved};
            Last.Count -= Moved;
            FPages.push_back(Next);
        }
    }
    const int PageCount = int(FPages.size());

    {
        QPdfWriter Writer(&File);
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
        double Y = 0;
        const auto DrawText = [&](const QString& Text, const QFont& Font) {
            Painter.setFont(Font);
            const QRectF Box(Area.left(), Y, Area.width(), Area.bottom() - Y);
            Painter.drawText(Box, Qt::TextWordWrap, Text);
            Y += TextHeight(Text, Font, Area.width()) + LineGap;
        };
        const auto DrawRow = [&](const QStringList& Cells, const QFont& Font, double Height,
                                 bool Shaded) {
            double X = Area.left();
            Painter.setFont(Font);
            if (Shaded)
                Painter.fillRect(QRectF(X, Y, Area.width(), Height), QColor(230, 230, 230));
            Painter.setPen(QPen(Qt::black, 0.5));
            for (qsizetype I = 0; I < qsizetype(Widths.size()); ++I) {
                const QRectF Cell(X, Y, Widths[std::size_t(I)], Height);
                Painter.drawRect(Cell);
                Painter.save();
                Painter.setClipRect(Cell);
                Painter.drawText(
                    Cell.adjusted(CellPadding, CellPadding, -CellPadding, -CellPadding),
                    Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                    I < Cells.size() ? Cells[I] : QString());
                Painter.restore();
                X += Widths[std::size_t(I)];
            }
            Y += Height;
        };
        const auto DrawSignatures = [&] {
            Y += 14;
            const double Half = Area.width() / 2;
            // A label, and a line to write on from the same place under
            // each other.
            const double LineFrom =
                QFontMetricsF(Fonts.Text).horizontalAdvance(QStringLiteral("Ф. И. О.:")) + 12;
            for (int Side = 0; Side < 2; ++Side) {
                const double X = Area.left() + Side * Half;
                double Line = Y;
                Painter.setFont(Fonts.Bold);
                Painter.drawText(QRectF(X, Line, Half - 20, 40), Qt::AlignLeft | Qt::AlignTop,
                                 Side == 0 ? QStringLiteral("Монтажник")
                                           : QStringLiteral("Заказчик"));
                Line += QFontMetricsF(Fonts.Bold).height() + 4;
                Painter.setFont(Fonts.Text);
                for (const QString& Label : {QStringLiteral("Ф. И. О.:"),
                                             QStringLiteral("Подпись:"), QStringLiteral("Дата:")}) {
                    Painter.drawText(QRectF(X, Line, Half - 20, SignatureLine),
                                     Qt::AlignLeft | Qt::AlignBottom, Label);
                    Painter.setPen(QPen(Qt::black, 0.5));
                    Painter.drawLine(QPointF(X + LineFrom, Line + SignatureLine - 2),
                                     QPointF(X + Half - 40, Line + SignatureLine - 2));
                    Line += SignatureLine;
                }
            }
            Y += SignatureHeight - 14;
        };
        for (int P = 0; P < PageCount; ++P) {
            if (P > 0 && !Writer.newPage())
                break;
            Y = Area.top();
            for (const auto& [Text, Font] : Heading)
                DrawText(Text, *Font);
            Y += 6 - LineGap;
            DrawRow(Columns, Fonts.Header, HeaderHeight, true);
            const TPage& On = FPages[std::size_t(P)];
            for (int I = On.First; I < On.First + On.Count; ++I)
                DrawRow(Rows[std::size_t(I)], Fonts.Cell, Heights[std::size_t(I)], false);
            if (P + 1 == PageCount) {
                Y += 8;
                DrawText(Totals, Fonts.Bold);
                if (!Legend.isEmpty())
                    DrawText(Legend, Fonts.Small);
                DrawSignatures();
            }
            Painter.setFont(Fonts.Small);
            const QRectF Foot(Area.left(), Area.bottom() + 4, Area.width(), FooterHeight);
            Painter.drawText(Foot, Qt::AlignLeft | Qt::AlignTop, Source);
            Painter.drawText(Foot, Qt::AlignRight | Qt::AlignTop,
                             QStringLiteral("Страница %1 из %2").arg(P + 1).arg(PageCount));
        }
        Painter.end();
    }
    errno = 0;
    if (!File.commit()) {
        // The system's reason where it is known (a full disk, a size limit),
        // in Russian.
        if (Reason)
            *Reason =
                errno != 0 ? QString::fromStdString(SystemErrorText(errno)) : File.errorString();
        return false;
    }
    return true;
}
