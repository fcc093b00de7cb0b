#include "cli/SetupCommand.h"

#include "cli/InterruptSignals.h"
#include "cli/JsonOutput.h"
#include "cli/TTerminalFrontEnd.h"
#include "cli/TerminalText.h"
#include "protocol/ConnectOutcomeText.h"
#include "protocol/ReplyText.h"
#include "protocol/SetupDetector.h"
#include "protocol/TClock.h"
#include "protocol/TDetectorLine.h"
#include "report/SetupRecordText.h"
#include "rules/FilterUnit.h"
#include "serial/TCOMPort.h"

#include <iostream>
#include <optional>
#include <string>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitDevice = 1;

// A record's reason as a sentence of its own. The reasons are Russian and
// start with a lower-case Cyrillic letter (two bytes in UTF-8), which is
// made upper-case; the sentence ends with a full stop.
std::string Sentence(const std::string& Reason) {
    std::string Text = Reason;
    if (Text.size() >= 2) {
        const auto First = static_cast<unsigned char>(Text[0]);
        const auto Second = static_cast<unsigned char>(Text[1]);
        if (First == 0xD0 && Second >= 0xB0 && Second <= 0xBF) { // а..п
            Text[1] = static_cast<char>(Second - 0x20);
        } else if (First == 0xD1 && Second >= 0x80 && Second <= 0x8F) { // р..я
            Text[0] = static_cast<char>(0xD0);
            Text[1] = static_cast<char>(Second + 0x20);
        }
    }
    return Text + ".";
}

// What the user is told of a setup that did not end "ok" (nothing when it
// was interrupted: the signal says enough).
void TellOutcome(const TSetupRecord& Record) {
    if (Record.Result == TSetupResult::Ok || Interrupted()) {
        return;
    }
    std::cerr << TerminalText(Sentence(Record.Reason)) << '\n';
    if (Record.Result == TSetupResult::Refused) {
        std::cerr << "Настройки не изменены.\n";
    }
    std::cerr.flush();
}

// Firmware and modes, as text lines or (--json) one document: the modes as
// read (`Record`: as a setup read them back).
void PrintDetector(const TSetupCommandOptions& O, const TDetectorLine& Session,
                   const TSetupRecord* Record = nullptr) {
    // One reading for info and set: a mode that was not named outright is
    // not known.
    const TStatedModes Read = Session.Modes();
    const std::string Loop(RecordedModeText(
        Record ? Record->Loop : RecordedMode(Session.Allowed(TSetting::Loop), Read.Loop)));
    const std::string Tamper(RecordedModeText(
        Record ? Record->Tamper : RecordedMode(Session.Allowed(TSetting::Tamper), Read.Tamper)));
    const std::string Firmware = ShortReply(Session.Firmware());
    if (O.Json) {
        WriteJsonDocument(
            std::cout,
            {{"port", O.Port}, {"firmware", Firmware}, {"loop", Loop}, {"tamper", Tamper}});
        return;
    }
    std::cout << "firmware: " << TerminalText(Firmware) << '\n';
    std::cout << "loop: " << Loop << '\n';
    std::cout << "tamper: " << Tamper << '\n';
    std::cout.flush();
}

bool AppendReport(TSetupReport& Report, const TSetupRecord& Record) {
    if (Report.Append(Record)) {
        return true;
    }
    std::cerr << "Не удалось записать отчёт.\nПричина: " << Report.Error() << ".\n";
    return false;
}

} // namespace

TConnectOutcome ConnectOnTerminal(TDetectorLine& Line, const std::string& Port,
                                  TTerminalFrontEnd& Terminal) {
    const TConnectOutcome Outcome = Line.Connect(Port);
    if (!Outcome.Connected() && !Interrupted()) {
        const TOutcomeText Text = ConnectOutcomeText(Outcome, Port);
        Terminal.ShowError(Text.Text, Text.Detail);
    }
    return Outcome;
}

int RunSetupCommand(const TSetupCommandOptions& O, const TFilter& Rules, TSetupReport& Report) {
    // Signals now close the port before they end the program.
    TInterruptScope Interrupts;
    TTerminalFrontEnd FrontEnd(O.Port, O.Verbose, std::cerr);
    // ... and a wait for another program's append to the report.
    Report.SetWaitHook([] { return !Interrupted(); });
    if (O.Set) {
        Report.SetRequest(O.Request);
    }
    // A long wait shows on the terminal; --verbose prints the log instead,
    // and a document is read by a program.
    if (!O.Verbose && !O.Json) {
        FrontEnd.ShowWaitsOn(O.Columns);
    }
    TSystemClock Clock;
    TCOMPort SerialPort;
    TDetectorLine Session(FrontEnd, Clock, SerialPort, Rules, O.Admin);

    const TConnectOutcome Connected = ConnectOnTerminal(Session, O.Port, FrontEnd);
    if (!Connected.Connected()) {
        if (Report.IsOpen() && !Interrupted()) {
            AppendReport(Report, FailedConnectRecord(Connected, O.Port));
        }
        return ExitDevice;
    }

    int Status = ExitOk;
    std::optional<TSetupRecord> Record;
    if (O.Set) {
        // The setup the series makes of each detector: every asked setting
        // checked against the firmware, written, and read back. Reported even
        // when a signal came meanwhile: a write may have reached the
        // detector, and the record says what is known of it.
        Record = SetupDetector(Session, O.Port, O.Request);
        TellOutcome(*Record);
        if (Report.IsOpen() && !AppendReport(Report, *Record)) {
            Status = ExitDevice;
        }
        if (Record->Result != TSetupResult::Ok) {
            Status = ExitDevice;
        }
    }

    if (!Interrupted()) {
        PrintDetector(O, Session, Record ? &*Record : nullptr);
    }

    Session.Disconnect();
    return Interrupted() ? ExitDevice : Status;
}
