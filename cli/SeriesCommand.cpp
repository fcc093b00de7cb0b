#include "cli/SeriesCommand.h"

#include "cli/InterruptSignals.h"
#include "cli/TTerminalFrontEnd.h"
#include "cli/TerminalText.h"
#include "protocol/TClock.h"
#include "protocol/TDetectorLine.h"
#include "report/JsonLine.h"
#include "report/SetupRecordText.h"
#include "report/TSeriesRun.h"
#include "report/TSetupReport.h"
#include "rules/FilterUnit.h"
#include "serial/TCOMPort.h"

std::string SeriesLine(const TSetupRecord& Record) {
    // The record's time is ISO 8601: the time of day is characters 11 to 18.
    std::string Line = Record.Time.size() >= 19 ? Record.Time.substr(11, 8) : Record.Time;
    // An empty firmware becomes "?", so the line keeps that field.
    Line += " " + (Record.Firmware.empty() ? std::string("?") : Record.Firmware);
    Line += ' ';
    Line += SetupResultText(Record.Result);
    if (!Record.Reason.empty()) {
        Line += " (" + Record.Reason + ")";
    }
    Line += ", loop: ";
    Line += RecordedModeText(Record.Loop);
    Line += ", tamper: ";
    Line += RecordedModeText(Record.Tamper);
    return Line;
}

namespace {

// What the terminal shows of a series: a line (or a JSON line) for each
// record, on stdout once the report has it; notices and a report that
// failed on stderr.
class TTerminalSeries : public TSeriesRun::TListener {
public:
    TTerminalSeries(const TSetupRequest& Request, const TSetupReport& Report, bool Json,
                    std::ostream& Out, std::ostream& Err)
        : FRequest(Request), FReport(Report), FJson(Json), FOut(Out), FErr(Err) {}

    void Recorded(const TSetupRecord& Record, bool Kept) override {
        if (!Kept) {
            FErr << "Не удалось записать отчёт.\nПричина: " << FReport.Error()
                 << ". Серия остановлена; этот датчик в отчёт не попал.\n";
            FErr.flush();
        }
        if (FJson) {
            FOut << JsonLine(SetupRecordJson(Record, FRequest)) << '\n';
        } else {
            FOut << TerminalText(SeriesLine(Record)) << '\n';
        }
        FOut.flush();
    }
    void Noticed(const std::string& Text) override {
        FErr << Text << '\n';
        FErr.flush();
    }

private:
    const TSetupRequest& FRequest;
    const TSetupReport& FReport;
    bool FJson;
    std::ostream& FOut;
    std::ostream& FErr;
};

} // namespace

int RunSeriesCommand(const std::string& Port, const TFilter& Rules, const TSetupRequest& Request,
                     const TSeriesCommandOptions& Options, TSetupReport& Report, std::ostream& Out,
                     std::ostream& Err) {
    // Ctrl+C ends the series: the port is closed and the summary printed.
    TInterruptScope Interrupts;
    TTerminalFrontEnd FrontEnd(Port, Options.Verbose, Err);
    TSystemClock Clock;
    TCOMPort SerialPort;
    TSeriesRun Series(FrontEnd, Clock, SerialPort, Rules, Options.Admin, Port, Request, Report);

    if (!Options.Quiet) {
        Err << "Порт " << Port << ": подключайте приборы по одному; Ctrl+C — конец.\n";
        Err.flush();
    }
    // A signal ends a wait for another program's append at once; the
    // record is then not written, and that is said.
    Report.SetWaitHook([] { return !Interrupted(); });
    TTerminalSeries Shown(Request, Report, Options.Json, Out, Err);
    Series.Run(Shown);
    if (Series.NoSerialPort()) {
        ForgetInterrupt();
        return 1;
    }

    // Under --json standard output holds records only.
    std::ostream& Totals = Options.Json ? Err : Out;
    const TReportTotals& Counted = Series.Totals();
    Totals << "Итого: настроено " << Counted.Set << ", с ошибкой " << Counted.Failed
           << ", отказано " << Counted.Refused << '\n';
    Totals.flush();
    ForgetInterrupt();
    return Counted.Failed == 0 && !Series.ReportFailed() ? 0 : 1;
}
