// The PDF of a report for the command line's `report FILE --pdf OUT`: the
// series window's PDF, from the same code (app/SeriesPdfDocument), where the
// program is built with Qt; without it, the command says it cannot.
#pragma once

#include "report/TReportTable.h"

#include <string>

struct TReportPdfRequest {
    std::string Report; // the report file the table was read from (UTF-8)
    std::string Pdf;    // where the PDF goes (UTF-8)
    std::string Site;
    std::string Customer;
    std::string Installer;
};

// Writes `Table` as the PDF; false with the reason (Russian) in `Error`, and
// then no part of a new file is left at `Request.Pdf`.
bool WriteReportPdf(const TReportPdfRequest& Request, const TReportTable& Table,
                    std::string& Error);
