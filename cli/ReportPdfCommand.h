// detector-setup-cli report FILE --pdf OUT [--site TEXT] [--customer TEXT]
// [--installer TEXT]: the report as the series window's PDF.
#pragma once

#include "cli/ReportPdfWriter.h"

#include <ostream>

// Reads `Request.Report` and writes its PDF; each line that is no record is
// named on `Err` and left out. 0 when it is written and every line was a
// record, 1 when a line was not or the PDF could not be written, 2 when the
// report cannot be read.
int RunReportPdfCommand(const TReportPdfRequest& Request, std::ostream& Out, std::ostream& Err);
