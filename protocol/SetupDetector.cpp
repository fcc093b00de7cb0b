#include "SetupDetector.h"

#include "ModeText.h"
#include "ReplyText.h"
#include "TimeFuncs.h"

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
    // What the detector holds now, asked afresh.
    Session.ReadSettings();
    Record.Loop = ModeText(Session.LoopAllowed(), Session.LoopMode());
    Record.Tamper = ModeText(Session.TamperAllowed(), Session.TamperMode());
    const bool Holds = (!Request.Loop || Session.LoopMode() == Request.Loop) &&
                       (!Request.Tamper || Session.TamperMode() == Request.Tamper);
    if (!Record.Reason.empty()) {
        Record.Result = "refused";
    } else if (!Written) {
        Record.Result = "failed";
        Record.Reason = "ошибка записи в прибор";
    } else if (!Holds) {
        Record.Result = "failed";
        Record.Reason = "прибор не подтвердил настройку";
    } else {
        Record.Result = "ok";
    }
    return Record;
}

TSetupRecord FailedConnectRecord(const TDetectorSession& Session, const std::string& Port) {
    TSetupRecord Record = NewRecord(Port);
    const bool Opened = Session.LastOpenError().Kind == TCOMOpenFailure::None;
    const bool Answered = Opened && !Session.VersionReply().empty();
    if (Answered) {
        Record.Firmware = ShortReply(CleanFirmware(Session.VersionReply()));
        Record.Result = "refused";
        Record.Reason = "прибор не поддерживается";
    } else {
        Record.Result = "failed";
        Record.Reason = Opened ? "прибор не отвечает" : "порт не открывается";
    }
    // A refused detector allows nothing; of a silent one nothing is known.
    Record.Loop = std::string(1, Answered ? '-' : '?');
    Record.Tamper = Record.Loop;
    return Record;
}

TSetupRecord SetupDetector(TDetectorSession& Session, const std::string& Port, bool Identified,
                           const TSetupRequest& Request) {
    if (!Identified) {
        TSetupRecord Record = FailedConnectRecord(Session, Port);
        Record.Reason = "версия прибора не поддерживается";
        return Record;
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
