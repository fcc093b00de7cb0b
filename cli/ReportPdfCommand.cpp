/*
 * Turns a report file into a PDF in one pass: the table read here feeds both the bad-line notices
 * and the writer.
 */
#include "cli/ReportPdfCommand.h"

#include "cli/ReportCommand.h"
#include "cli/TerminalText.h"

int RunReportPdfCommand(const TReportPdfRequest& Request, std::ostream& Out, std::ostream& Err) {
    TReportTable Table;
    std::string Error;
    if (!ReadReportFile(Request.Report, Table, Error)) {
        Err << "Не удалось прочитать файл отчёта " << TerminalText(Request.Report) << ": " << Error
            << '\n';
        return 2;
    }
    // Comes before the writing, so the lines are named even when the PDF then fails.
    WriteBadLines(Request.Report, Table, Err);
    if (!WriteReportPdf(Request, Table, Error)) {
        Err << "Не удалось сохранить отчёт в файл " << TerminalText(Request.Pdf) << ": "
            << TerminalText(Error) << '\n';
        return 1;
    }
    Out << "Отчёт сохранён в файл " << TerminalText(Request.Pdf) << '\n';
    Out.flush();
    // One bad line gives 1 although the PDF was saved.
    return Table.BadLineCount() == 0 ? 0 : 1;
}
