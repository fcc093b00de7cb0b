// The command line's `report --pdf`, drawn with Qt as the series window
// draws its PDF (SeriesPdfDocument), with a GUI application of its own (on
// POSIX on the offscreen platform: no display is needed; on Windows on the
// system's, whose fonts it draws with). The command line reaches it
// through cli/ReportPdfWriter: on Windows linked in, on POSIX from a module
// loaded only when a PDF is asked for, so that every other command starts
// without Qt.
#pragma once

#include "cli/ReportPdfWriter.h"

bool DrawReportPdf(const TReportPdfRequest& Request, const TReportTable& Table, std::string& Error);

// The module's entry (POSIX): DrawReportPdf under a name found by dlsym.
extern "C" bool DsDrawReportPdf(const TReportPdfRequest& Request, const TReportTable& Table,
                                std::string& Error);
