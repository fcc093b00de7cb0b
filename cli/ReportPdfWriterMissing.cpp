// A build without Qt: there is nothing to draw the PDF with.
#include "cli/ReportPdfWriter.h"

bool WriteReportPdf(const TReportPdfRequest&, const TReportTable&, std::string& Error) {
    Error = "эта сборка программы не умеет писать PDF (собрана без Qt)";
    return false;
}
