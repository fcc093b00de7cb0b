/*
 * Writes a report table to a PDF file, bringing up a Qt GUI application first when the process has
 * none. The request's texts become the heading, SeriesPdfDocument builds the document from it and
 * the table, and Write puts it at the requested path. A failed write returns false with its reason
 * in Error.
 */
#include "app/ReportPdfDrawing.h"

#include "app/SeriesPdfDocument.h"

#include <QGuiApplication>
#include <QtGlobal>

#include <cstdio>
#include <memory>

bool DrawReportPdf(const TReportPdfRequest& Request, const TReportTable& Table,
                   std::string& Error) {
    // QGuiApplication keeps referring to Argc and Argv for as long as it lives, so they are static
    // and outlast it.
    static int Argc = 1;
    static char Name[] = "detector-setup-cli";
    static char* Argv[] = {Name, nullptr};
    std::unique_ptr<QGuiApplication> Application;
    // Qt allows one application object per process: an existing one is used as it is, its message
    // handler untouched.
    if (QCoreApplication::instance() == nullptr) {
        // Qt's notes on its own set-up ("XDG_RUNTIME_DIR not set") are no
        // business of the terminal's.
        qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext&, const QString& Text) {
            if (Type == QtCriticalMsg || Type == QtFatalMsg)
                std::fprintf(stderr, "%s\n", Text.toLocal8Bit().constData());
        });
        Application = std::make_unique<QGuiApplication>(Argc, Argv);
    }
    const TSeriesPdfHeading Heading{QString::fromStdString(Request.Site),
                                    QString::fromStdString(Request.Customer),
                                    QString::fromStdString(Request.Installer),
                                    QString::fromStdString(Request.Report), QDate::currentDate()};
    QString Reason;
    if (!SeriesPdfDocument(Table, Heading).Write(QString::fromStdString(Request.Pdf), &Reason)) {
        Error = Reason.toStdString();
        return false;
    }
    return true;
}

bool DsDrawReportPdf(const TReportPdfRequest& Request, const TReportTable& Table,
                     std::string& Error) {
    return DrawReportPdf(Request, Table, Error);
}
