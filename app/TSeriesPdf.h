// The series' table as a PDF for the customer to sign: A4 landscape. Every
// page has the heading (the title, the site, the customer, the installer,
// the date, the modes asked for), the column headings, and at its foot the
// tool's version, the report file it comes from and «Страница N из M». The
// detectors go one a row, never split across pages; the totals, what the
// marks mean and the signature lines (the installer's and the customer's:
// name, signature, date) follow the last rows on the last page, never alone
// on a page of their own.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class TSeriesPdf {
public:
    QString Title;     // the document's heading
    QString Site;      // where the detectors were set up (may be empty)
    QString Customer;  // for whom (may be empty)
    QString Installer; // who set them up (may be empty)
    QString Date;      // as shown under the heading
    QString Modes;     // the modes asked for, as said (may be empty)
    QString Source;    // at each page's foot: the version, the report file
    QStringList Columns;
    std::vector<QStringList> Rows;
    QString Totals;
    QString Legend; // under the totals: what the table's marks mean

    // Writes the document to `Path`; false with the reason when it could not
    // be written whole, and then a file that was there is kept as it was and
    // no part of the new one is left.
    bool Write(const QString& Path, QString* Reason = nullptr) const;

    // How the rows fall on the pages: for each page, the index of its first
    // row and how many it holds (the last page holds the totals and the
    // signatures as well). Known once Write has run.
    struct TPage {
        int First = 0;
        int Count = 0;
    };
    const std::vector<TPage>& Pages() const { return FPages; }

private:
    mutable std::vector<TPage> FPages;
};
