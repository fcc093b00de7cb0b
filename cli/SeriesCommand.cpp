#include "cli/SeriesCommand.h"

#include "cli/InterruptSignals.h"
#include "cli/TTerminalFrontEnd.h"
#include "cli/TerminalText.h"
#include "protocol/TClock.h"
#include "protocol/TDetectorLine.h"
#include "protocol/TSeriesSetup.h"
#include "report/JsonLine.h"
#include "report/SetupRecordText.h"
#include "report/TSetupReport.h"
#include "rules/FilterUnit.h"
#include "serial/TCOMPort.h"

namespace {

// The terminal's front end, which the series also leaves when its report
// can no longer be written.
class TSeriesFrontEnd : public TTerminalFrontEnd {
public:
    using TTerminalFrontEnd::TTerminalFrontEnd;
    bool Terminated() override { return Stopped || TTerminalFrontEnd::Terminated(); }
    bool Stopped = false;
};

} // namespace

std::string SeriesLine(const TSetupRecord& Record) {
    // The record's time is ISO 8601: the time of day is characters 11 to 18.
    std::string Line = Record.Time.size() >= 19 ? Record.Time.substr(11, 8) : Record.Time;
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

int RunSeriesCommand(const std::string& Port, const TFilter& Rules, const TSetupRequest& Request,
                     const TSeriesCommandOptions& Options, TSetupReport& Report, std::ostream& Out,
                     std::ostream& Err) {
    const bool AdminMode = Options.Admin;
    const bool Verbose = Options.Verbose;
    // Ctrl+C ends the series: the port is closed and the summary printed.
    TInterruptScope Interrupts;
    TSeriesFrontEnd FrontEnd(Port, Verbose, Err);
    TSystemClock Clock;
    TCOMPort SerialPort;
    TDetectorLine Session(FrontEnd, Clock, SerialPort, Rules, AdminMode);
    TSeriesSetup Series(Session, FrontEnd, Port, Request);

    if (!Options.Quiet) {
        Err << "Порт " << Port << ": подключайте приборы по одному; Ctrl+C — конец.\n";
        Err.flush();
    }
    // A signal ends a wait for another program's append at once; the
    // record is then not written, and that is said.
    Report.SetWaitHook([] { return !Interrupted(); });
    Report.SetRequest(Request);
    bool ReportFailed = false;
    Series.Run(
        [&](const TSetupRecord& Record) {
            // The report first: a line on the screen is already on record.
            // A series whose records can no longer be kept stops.
            if (Report.IsOpen() && !Report.Append(Record)) {
                Err << "Не удалось записать отчёт.\nПричина: " << Report.Error()
                    << ". Серия остановлена; этот датчик в отчёт не попал.\n";
                Err.flush();
                ReportFailed = true;
                FrontEnd.Stopped = true;
            }
            if (Options.Json) {
                Out << JsonLine(SetupRecordJson(Record, Request)) << '\n';
            } else {
                Out << TerminalText(SeriesLine(Record)) << '\n';
            }
            Out.flush();
        },
        [&](const std::string& Notice) {
            Err << Notice << '\n';
            Err.flush();
        });
    Session.ClosePort();
    if (Series.NoSerialPort()) {
        ForgetInterrupt();
        return 1;
    }

    // Under --json standard output holds records only.
    std::ostream& Totals = Options.Json ? Err : Out;
    Totals << "Итого: настроено " << Series.Set() << ", с ошибкой " << Series.Failed()
           << ", отказано " << Series.Refused() << '\n';
    Totals.flush();
    ForgetInterrupt();
    return Series.Failed() == 0 && !ReportFailed ? 0 : 1;
}
