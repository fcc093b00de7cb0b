// The series' table as a PDF for the customer: A4 landscape, a heading with the site,
// the customer and the date, the detectors one a line under the column
// headings (repeated on each page), the totals, and page numbers.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class TSeriesPdf {
public:
    QString Title;    // the document's heading
    QString Site;     // where the detectors were set up (may be empty)
    QString Customer; // for whom (may be empty)
    QString Date;     // as shown under the heading
    QStringList Columns;
    std::vector<QStringList> Rows;
    QString Totals;
    QString Legend; // under the totals: what the table's marks mean

    // Writes the document to `Path`; false with the reason when it could not
    // be written whole, and then a file that was there is kept as it was.
    bool Write(const QString& Path, QString* Reason = nullptr) const;
};
