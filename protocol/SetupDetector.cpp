#include "protocol/SetupDetector.h"

#include "protocol/ReplyText.h"
#include "protocol/TSessionExchange.h"
#include "protocol/TimeFuncs.h"

namespace {

TSetupRecord NewRecord(const std::string& Port) {
    TSetupRecord Record;
    Record.Time = FormatIsoTime(std::chrono::system_clock::now());
    Record.Port = Port;
    return Record;
}

// Writes what `Request` asks, the loop first; once a write failed, nothing
// more is written. True when every write was acknowledged.
bool WriteRequest(const TSetupRequest& Request, TSetupExchange& Exchange) {
    bool Written = true;
    if (Request.Loop) {
        Written = Exchange.Write("+ms=", *Request.Loop);
    }
    if (Request.Tamper && Written) {
        Written = Exchange.Write("+mt=", *Request.Tamper);
    }
    return Written;
}

} // namespace

std::string SetupRefusal(const TDetectorLine& Session, const TSetupRequest& Request) {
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

TSetupRecord SetupOutcome(TDetectorLine& Session, const std::string& Port,
                          const TSetupRequest& Request, bool Written,
                          std::optional<TContactMode> LoopStated,
                          std::optional<TContactMode> TamperStated) {
    TSetupRecord Record = NewRecord(Port);
    Record.Firmware = ShortReply(Session.Firmware());
    Record.Reason = SetupRefusal(Session, Request);
    // Only a reply that names the mode outright counts: "OK" or "ERROR OK"
    // after a write confirms nothing.
    Record.Loop = RecordedMode(Session.LoopAllowed(), LoopStated);
    Record.Tamper = RecordedMode(Session.TamperAllowed(), TamperStated);
    const bool Holds = (!Request.Loop || LoopStated == Request.Loop) &&
                       (!Request.Tamper || TamperStated == Request.Tamper);
    if (!Record.Reason.empty()) {
        Record.Result = TSetupResult::Refused;
    } else if (Written && Holds) {
        Record.Result = TSetupResult::Ok;
    } else if (Session.Stopped()) {
        // Stopped during a write or before its read-back: the detector may
        // well hold the new mode, but nothing says so.
        Record.Result = TSetupResult::Failed;
        Record.Reason = "прервано: прибор не подтвердил настройку";
    } else if (!Written) {
        Record.Result = TSetupResult::Failed;
        Record.Reason = "ошибка записи в прибор";
    } else {
        Record.Result = TSetupResult::Failed;
        Record.Reason = "прибор не подтвердил настройку";
    }
    return Record;
}

TSetupRecord UnservedRecord(const std::string& Port, const std::string& Reply) {
    TSetupRecord Record = NewRecord(Port);
    Record.Firmware = ShortReply(CleanFirmware(Reply));
    Record.Result = TSetupResult::Refused;
    Record.Reason = "версия прибора не поддерживается";
    // A refused detector allows nothing.
    Record.Loop = TRecordedMode::NotAllowed;
    Record.Tamper = TRecordedMode::NotAllowed;
    return Record;
}

TSetupRecord FailedConnectRecord(const TDetectorLine& Session, const std::string& Port) {
    const bool Opened = Session.LastOpenError().Kind == TCOMOpenFailure::None;
    if (Opened && !Session.VersionReply().empty()) {
        TSetupRecord Record = UnservedRecord(Port, Session.VersionReply());
        Record.Reason = "прибор не поддерживается";
        return Record;
    }
    TSetupRecord Record = NewRecord(Port);
    Record.Result = TSetupResult::Failed;
    Record.Reason = Opened ? "прибор не отвечает" : "порт не открывается";
    // Of a silent one nothing is known.
    Record.Loop = TRecordedMode::Unknown;
    Record.Tamper = TRecordedMode::Unknown;
    return Record;
}

TSetupRecord SetupIdentified(TDetectorLine& Session, const std::string& Port,
                             const TSetupRequest& Request, TSetupExchange& Exchange) {
    // A firmware the rules do not serve allows nothing, and is refused.
    Session.CheckFirmware();
    const bool Refused = !SetupRefusal(Session, Request).empty();
    const bool Written = Refused || WriteRequest(Request, Exchange);
    const TStatedModes Stated = Exchange.ReadBack(Refused);
    return SetupOutcome(Session, Port, Request, Written, Stated.Loop, Stated.Tamper);
}

TSetupRecord SetupDetector(TDetectorLine& Session, const std::string& Port, bool Identified,
                           const TSetupRequest& Request) {
    if (!Identified) {
        return UnservedRecord(Port, Session.VersionReply());
    }
    TSessionExchange Exchange(Session);
    return SetupIdentified(Session, Port, Request, Exchange);
}
