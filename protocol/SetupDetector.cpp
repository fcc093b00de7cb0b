#include "protocol/SetupDetector.h"

#include "protocol/ModeText.h"
#include "protocol/ReplyText.h"
#include "protocol/TimeFuncs.h"

namespace {

// Why the detector is refused; empty when every asked setting is allowed.
std::string Refusal(const TDetectorSession& Session, const TSetupRequest& Request) {
    if (!Session.LoopAllowed() && !Session.TamperAllowed()) {
        return "прибор не поддерживается";
    }
    if (Request.Loop && !Session.LoopAllowed()) {
        return "прошивка не позволяет настраивать внешний шлейф";
    }
    if (Request.Tamper && !Session.TamperAllowed()) {
        return Session.AdminMode() ? "прошивка не позволяет настраивать тампер"
                                   : "тампер настраивается только в режиме администратора";
    }
    return {};
}

TSetupRecord NewRecord(const std::string& Port) {
    TSetupRecord Record;
    Record.Time = FormatIsoTime(std::chrono::system_clock::now());
    Record.Port = Port;
    return Record;
}

} // namespace

TSetupRecord CheckSetup(TDetectorSession& Session, const std::string& Port,
                        const TSetupRequest& Request, bool Written) {
    TSetupRecord Record = NewRecord(Port);
    Record.Firmware = ShortReply(Session.Firmware());
    Record.Reason = Refusal(Session, Request);
    // What the detector holds now, asked afresh (nothing is sent once told
    // to stop). Only a reply that names the mode outright counts: "OK" or
    // "ERROR OK" after a write confirms nothing.
    Session.ReadSettings();
    Record.Loop = ModeText(Session.LoopAllowed(), Session.LoopModeStated());
    Record.Tamper = ModeText(Session.TamperAllowed(), Session.TamperModeStated());
    const bool Holds = (!Request.Loop || Session.LoopModeStated() == Request.Loop) &&
                       (!Request.Tamper || Session.TamperModeStated() == Request.Tamper);
    if (!Record.Reason.empty()) {
        Record.Result = "refused";
    } else if (Written && Holds) {
        Record.Result = "ok";
    } else if (Session.Stopped()) {
        // Stopped during a write or before its read-back: the detector may
        // well hold the new mode, but nothing says so.
        Record.Result = "failed";
        Record.Reason = "прервано: прибор не подтвердил настройку";
    } else if (!Written) {
        Record.Result = "failed";
        Record.Reason = "ошибка записи в прибор";
    } else {
        Record.Result = "failed";
        Record.Reason = "прибор не подтвердил настройку";
    }
    return Record;
}

TSetupRecord UnservedRecord(const std::string& Port, const std::string& Reply) {
    TSetupRecord Record = NewRecord(Port);
    Record.Firmware = ShortReply(CleanFirmware(Reply));
    Record.Result = "refused";
    Record.Reason = "версия прибора не поддерживается";
    // A refused detector allows nothing. (The modes are filled rather than
    // copied from a literal, here and below: GCC 12's -Wrestrict misreads
    // such a copy once it is inlined in a Release build.)
    Record.Loop.assign(1, '-');
    Record.Tamper.assign(1, '-');
    return Record;
}

TSetupRecord FailedConnectRecord(const TDetectorSession& Session, const std::string& Port) {
    const bool Opened = Session.LastOpenError().Kind == TCOMOpenFailure::None;
    if (Opened && !Session.VersionReply().empty()) {
        TSetupRecord Record = UnservedRecord(Port, Session.VersionReply());
        Record.Reason = "прибор не поддерживается";
        return Record;
    }
    TSetupRecord Record = NewRecord(Port);
    Record.Result = "failed";
    Record.Reason = Opened ? "прибор не отвечает" : "порт не открывается";
    // Of a silent one nothing is known.
    Record.Loop.assign(1, '?');
    Record.Tamper.assign(1, '?');
    return Record;
}

TSetupRecord SetupDetector(TDetectorSession& Session, const std::string& Port, bool Identified,
                           const TSetupRequest& Request) {
    if (!Identified) {
        return UnservedRecord(Port, Session.VersionReply());
    }
    const bool Served = Session.CheckFirmware();
    bool Written = true;
    if (Served && Refusal(Session, Request).empty()) {
        if (Request.Loop) {
            Written = Session.WriteMode("+ms=", *Request.Loop);
        }
        if (Request.Tamper && Written) {
            Written = Session.WriteMode("+mt=", *Request.Tamper);
        }
    }
    return CheckSetup(Session, Port, Request, Written);
}
