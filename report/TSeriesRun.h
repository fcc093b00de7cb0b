// One series as the command line and the series window both run it: the
// series (TSeriesSetup) on a detector line of its own, each detector's
// record appended to the report before anyone is told of it, the totals
// counted once, from the records (TReportTable), and the series stopped
// once its report can no longer be written, so that no record goes where
// nobody can see it.
#pragma once

#include "protocol/TDetectorLine.h"
#include "protocol/TSeriesSetup.h"
#include "report/TReportTable.h"
#include "report/TSetupReport.h"

#include <string>

class TSeriesRun : private TLineHost {
public:
    // What a front end is told as the series goes.
    class TListener {
    public:
        virtual ~TListener() = default;
        // A detector's record, once the report took it (`Kept`), or could
        // not (the series then stops; the report says why, Error()). A
        // report that is not open keeps nothing and loses nothing.
        virtual void Recorded(const TSetupRecord& Record, bool Kept) = 0;
        // What the user should know meanwhile (port lost, port back).
        virtual void Noticed(const std::string& Text) = 0;
        // The series waits for a detector, or sets one up.
        virtual void Staged(TSeriesSetup::TStage /*Stage*/, const std::string& /*Firmware*/) {}
    };

    // The series on `PortName` through `Port`, with the host's log, waits,
    // events and stop; each record goes to `Report` (open or not).
    TSeriesRun(TLineHost& Host, TClock& Clock, TPort& Port, const TFilter& Rules, bool AdminMode,
               std::string PortName, const TSetupRequest& Request, TSetupReport& Report);
    TSeriesRun(const TSeriesRun&) = delete;
    TSeriesRun& operator=(const TSeriesRun&) = delete;

    // Runs until the host says stop, the report fails, or the port is no
    // serial port; the port is closed when it returns.
    void Run(TListener& Listener);

    // The records of this run, counted.
    const TReportTotals& Totals() const { return FTable.Totals(); }
    // A record the report could not take ended the run.
    bool ReportFailed() const { return FReportFailed; }
    // The port opened but is no serial port: the run ended at once.
    bool NoSerialPort() const { return FSeries.NoSerialPort(); }
    // Why the port did not open, the last time it did not.
    const TCOMOpenError& LastOpenError() const { return FLine.LastOpenError(); }

private:
    // The host's, and a stop of the run's own once the report failed.
    void AddLog(const std::string& Text) override { FHost.AddLog(Text); }
    void ShowWait(int Attempt, int Attempts, std::uint32_t Waited) override {
        FHost.ShowWait(Attempt, Attempts, Waited);
    }
    void EndWait() override { FHost.EndWait(); }
    void ProcessMessages() override { FHost.ProcessMessages(); }
    bool Terminated() override { return FReportFailed || FHost.Terminated(); }

    TLineHost& FHost;
    TSetupReport& FReport;
    TSetupRequest FRequest;
    TDetectorLine FLine;
    TSeriesSetup FSeries;
    TReportTable FTable;
    bool FReportFailed = false;
};
