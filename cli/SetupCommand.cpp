#include "cli/SetupCommand.h"

#include "cli/InterruptSignals.h"
#include "cli/JsonOutput.h"
#include "cli/TTerminalFrontEnd.h"
#include "cli/TerminalText.h"
#include "protocol/ModeText.h"
#include "protocol/ReplyText.h"
#include "protocol/SetupDetector.h"
#include "protocol/TClock.h"
#include "protocol/TDetectorSession.h"
#include "rules/FilterUnit.h"
#include "serial/TCOMPort.h"

#include <iostream>
#include <optional>
#include <string>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitDevice = 1;

// Writes the asked modes; true when every write was acknowledged. Every one
// is checked against what the firmware allows first: when one is not
// allowed, nothing is written, so the detector is never left half changed by
// a refusal (`Refused` is then set).
bool WriteSettings(TDetectorSession& Session, TTerminalFrontEnd& FrontEnd, std::optional<int> Loop,
                   std::optional<int> Tamper, bool Admin, bool& Refused) {
    Refused = false;
    if (Loop && !Session.LoopAllowed()) {
        std::cerr << "Эта прошивка не позволяет настраивать внешний шлейф.\n";
        Refused = true;
    }
    if (Tamper && !Session.TamperAllowed()) {
        std::cerr << "Эта прошивка не позволяет настраивать тампер"
                  << (Admin ? "" : " (нужен режим администратора)") << ".\n";
        Refused = true;
    }
    if (Refused) {
        std::cerr << "Настройки не изменены.\n";
        return false;
    }
    const int Before = FrontEnd.Errors();
    if (Loop) {
        Session.SCRadioClick(*Loop);
    }
    if (Tamper && FrontEnd.Errors() == Before && !TTerminalFrontEnd::Interrupted) {
        Session.TamperSCClick(*Tamper);
    }
    return FrontEnd.Errors() == Before && !TTerminalFrontEnd::Interrupted;
}

// Firmware and modes, as text lines or (--json) one document: the modes as
// read (`Record`: as a setup read them back).
void PrintDetector(const TSetupCommandOptions& O, const TDetectorSession& Session,
                   const TSetupRecord* Record = nullptr) {
    const std::string Loop =
        Record ? Record->Loop : ModeText(Session.LoopAllowed(), Session.LoopMode());
    const std::string Tamper =
        Record ? Record->Tamper : ModeText(Session.TamperAllowed(), Session.TamperMode());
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
    std::cerr << "Не удалось записать отчёт.\n";
    return false;
}

} // namespace

int RunSetupCommand(const TSetupCommandOptions& O, TSetupReport& Report) {
    const std::optional<int> Loop = O.Loop;
    const std::optional<int> Tamper = O.Tamper;

    // Signals now close the port before they end the program.
    TInterruptScope Interrupts;
    TTerminalFrontEnd FrontEnd(O.Port, O.Verbose, std::cerr);
    // A long wait shows on the terminal; --verbose prints the log instead,
    // and a document is read by a program.
    if (!O.Verbose && !O.Json) {
        FrontEnd.ShowWaitsOn(O.Columns);
    }
    TSystemClock Clock;
    TCOMPort SerialPort;
    TDetectorSession Session(FrontEnd, Clock, SerialPort, Filter, O.Admin);

    Session.Connect();
    if (!Session.Connected()) {
        if (Report.IsOpen() && !TTerminalFrontEnd::Interrupted) {
            AppendReport(Report, FailedConnectRecord(Session, O.Port));
        }
        return ExitDevice;
    }

    int Status = ExitOk;
    std::optional<TSetupRecord> Record;
    if (O.Set) {
        bool Refused = false;
        const bool Written = WriteSettings(Session, FrontEnd, Loop, Tamper, O.Admin, Refused);
        // What was written counts only when the detector names the asked
        // modes when read back. Reported even when a signal came meanwhile:
        // a write may have reached the detector, and the record says what is
        // known of it.
        if ((!Refused && (Loop || Tamper)) || Report.IsOpen()) {
            Record = CheckSetup(Session, O.Port, {Loop, Tamper}, Written);
            if (Written && Record->Result == "failed" && !TTerminalFrontEnd::Interrupted) {
                std::cerr << "Прибор не подтвердил настройку.\n";
            }
            if (Report.IsOpen() && !AppendReport(Report, *Record)) {
                Status = ExitDevice;
            }
        }
        if (Refused || !Written || (Record && Record->Result != "ok")) {
            Status = ExitDevice;
        }
    }

    if (!TTerminalFrontEnd::Interrupted) {
        PrintDetector(O, Session, Record ? &*Record : nullptr);
    }

    Session.Disconnect();
    return TTerminalFrontEnd::Interrupted ? ExitDevice : Status;
}
