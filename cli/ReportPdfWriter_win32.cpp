// Windows: the program is linked with Qt statically, which costs it nothing
// at start; the drawing is linked in.
#include "cli/ReportPdfWriter.h"

#include "app/ReportPdfDrawing.h"

bool WriteReportPdf(const TReportPdfRequest& Request, const TReportTable& Table,
                    std::string& Error) {
    return DrawReportPdf(Request, Table, Error);
}
