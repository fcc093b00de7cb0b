// The PDF of a report table, the same from the series window and from the
// command line's `report --pdf`: the heading the user gave, the date of the
// records, the modes their series asked for, a row a record as the window's
// table shows it, the totals, the legend, the tool's version and the report
// file's name.
#pragma once

#include "app/TSeriesPdf.h"
#include "report/TReportTable.h"

#include <QDate>
#include <QString>

struct TSeriesPdfHeading {
    QString Site;
    QString Customer;
    QString Installer;
    QString ReportPath; // the report file the records come from
    QDate Today;        // the date shown when no record has one
};

TSeriesPdf SeriesPdfDocument(const TReportTable& Table, const TSeriesPdfHeading& Heading);

// "detector-setup 1.0.0".
QString ToolVersionText();
