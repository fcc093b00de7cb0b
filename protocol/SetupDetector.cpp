#include "protocol/SetupDetector.h"

#include "protocol/ModeText.h"
#include "protocol/ReplyText.h"
#include "protocol/TimeFuncs.h"

namespace {

TSetupRecord NewRecord(const std::string& Port) {
    TSetupRecord Record;
    Record.Time = FormatIsoTime(std::chrono::system_clock::now());
    Record.Port = Port;
    return Record;
}

} // namespace

std::string SetupRefusal(const TDetectorSession& Session, const TSetupRequest& Request) {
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

TSetupRecord CheckSetup(TDetectorSession& Session, const std::string& Port,
                        const TSetupRequest& Request, bool Written) {
    // What the detector holds now, asked afresh (nothing is sent once told
    // to stop).
    Session.ReadSettings();
    return SetupOutcome(Session, Port, Request, Written, Session.LoopModeStated(),
                        Session.TamperModeStated());
}

TSetupRecord SetupOutcome(TDetectorSession& Session, const std::string& Port,
                          const TSetupRequest& Request, bool Written, std::optional<int> LoopStated,
                          std::optional<int> TamperStated) {
    TSetupRecord Record = NewRecord(Port);
    Record.Firmware = ShortReply(Session.Firmware());
    Record.Reason = SetupRefusal(Session, Request);
    // Only a reply that names the mode outright counts: "OK" or "ERROR OK"
    // after a write confirms nothing.
    Record.Loop = ModeText(Session.LoopAllowed(), LoopStated);
    Record.Tamper = ModeText(Session.TamperAllowed(), TamperStated);
    const bool Holds = (!Request.Loop || LoopStated == Request.Loop) &&
                       (!Request.Tamper || TamperStated == Request.Tamper);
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
    if (Served && SetupRefusal(Session, Request).empty()) {
        if (Request.Loop) {
            Written = Session.WriteMode("+ms=", *Request.Loop);
        }
        if (Request.Tamper && Written) {
            Written = Session.WriteMode("+mt=", *Request.Tamper);
        }
    }
    return CheckSetup(Session, Port, Request, Written);
}
