/*
 * Runs one series, taking each record to the report, then the totals, then the listener, and acts
 * as the line's host itself so that Terminated() can stop the series after a failed append.
 */
#include "report/TSeriesRun.h"

TSeriesRun::TSeriesRun(TLineHost& Host, TClock& Clock, TPort& Port, const TFilter& Rules,
                       bool AdminMode, std::string PortName, const TSetupRequest& Request,
                       TSetupReport& Report)
    : FHost(Host), FReport(Report), FRequest(Request), FLine(*this, Clock, Port, Rules, AdminMode),
      FSeries(FLine, *this, std::move(PortName), Request) {}

void TSeriesRun::Run(TListener& Listener) {
    FReport.SetRequest(FRequest);
    FSeries.OnStage([&Listener](TSeriesSetup::TStage Stage, const std::string& Firmware) {
        Listener.Staged(Stage, Firmware);
    });
    FSeries.Run(
        [this, &Listener](const TSetupRecord& Record) {
            // The report first: what a front end shows is already on record.
            const bool Kept = !FReport.IsOpen() || FReport.Append(Record);
            // Never reset: after one failed append Terminated() stays true for this object.
            FReportFailed = FReportFailed || !Kept;
            // Counted even when the report could not keep it.
            FTable.AddRecord(SetupRecordJson(Record, FRequest));
            Listener.Recorded(Record, Kept);
        },
        [&Listener](const std::string& Notice) { Listener.Noticed(Notice); });
    FLine.ClosePort();
}
