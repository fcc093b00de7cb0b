#include "protocol/SetupDetector.h"

#include "protocol/ReplyText.h"
#include "protocol/TLineExchange.h"
#include "protocol/TimeFuncs.h"

namespace {

TSetupRecord NewRecord(const std::string& Port) {
    TSetupRecord Record;
    // The time is that of making the record, so for a setup it falls after the writes and the
    // read-back.
    Record.Time = FormatIsoTime(std::chrono::system_clock::now());
    Record.Port = Port;
    return Record;
}

// Writes what `Request` asks, the loop first; once a write failed, nothing
// more is written. True when every write was acknowledged.
bool WriteRequest(const TSetupRequest& Request, TSetupExchange& Exchange) {
    for (const TSettingRow& R : SettingRows) {
        if (Request[R.Setting] && !Exchange.Write(R.Setting, *Request[R.Setting])) {
            return false;
        }
    }
    return true;
}

} // namespace

TRefusal SetupRefusal(const TDetectorIdentity& Identity, const TSetupRequest& Request) {
    if (!Identity.Allowed.Loop && !Identity.Allowed.Tamper) {
        return TRefusal::NotServed;
    }
    if (Request.Loop && !Identity.Allowed.Loop) {
        return TRefusal::LoopNotAllowed;
    }
    if (Request.Tamper && !Identity.Allowed.Tamper) {
        return Identity.AdminMode ? TRefusal::TamperNotAllowed : TRefusal::TamperAdminOnly;
    }
    return TRefusal::None;
}

std::string RefusalText(TRefusal Refusal) {
    switch (Refusal) {
    case TRefusal::None:
        return {};
    case TRefusal::NotServed:
        return "прибор не поддерживается";
    case TRefusal::LoopNotAllowed:
        return "прошивка не позволяет настраивать внешний шлейф";
    case TRefusal::TamperNotAllowed:
        return "прошивка не позволяет настраивать тампер";
    case TRefusal::TamperAdminOnly:
        return "тампер настраивается только в режиме администратора";
    }
    return {};
}

TSetupRecord SetupOutcome(const TDetectorIdentity& Identity, const std::string& Port,
                          const TSetupRequest& Request, bool Written, const TStatedModes& Stated,
                          bool Stopped) {
    TSetupRecord Record = NewRecord(Port);
    Record.Firmware = ShortReply(Identity.Firmware);
    const TRefusal Refusal = SetupRefusal(Identity, Request);
    Record.Reason = RefusalText(Refusal);
    // Only a reply that names the mode outright counts: "OK" or "ERROR OK"
    // after a write confirms nothing.
    Record.Loop = RecordedMode(Identity.Allowed.Loop, Stated.Loop);
    Record.Tamper = RecordedMode(Identity.Allowed.Tamper, Stated.Tamper);
    const bool Holds = (!Request.Loop || Stated.Loop == Request.Loop) &&
                       (!Request.Tamper || Stated.Tamper == Request.Tamper);
    if (Refusal != TRefusal::None) {
        Record.Result = TSetupResult::Refused;
    } else if (Written && Holds) {
        Record.Result = TSetupResult::Ok;
    } else if (Stopped) {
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

TSetupRecord FailedConnectRecord(const TConnectOutcome& Outcome, const std::string& Port) {
    if (Outcome.Status == TConnectStatus::ModelNotServed ||
        Outcome.Status == TConnectStatus::FirmwareNotServed) {
        TSetupRecord Record = UnservedRecord(Port, Outcome.Reply);
        Record.Reason = "прибор не поддерживается";
        return Record;
    }
    TSetupRecord Record = NewRecord(Port);
    Record.Result = TSetupResult::Failed;
    switch (Outcome.Status) {
    case TConnectStatus::PortNotOpened:
        Record.Reason = "порт не открывается";
        break;
    case TConnectStatus::SettingsNotRead:
        // It answered "+v": its firmware is known, its modes are not.
        Record.Firmware = ShortReply(CleanFirmware(Outcome.Reply));
        Record.Reason = "ошибка при чтении настроек";
        break;
    default:
        Record.Reason = "прибор не отвечает";
        break;
    }
    // Of a silent one nothing is known.
    Record.Loop = TRecordedMode::Unknown;
    Record.Tamper = TRecordedMode::Unknown;
    return Record;
}

TSetupRecord SetupIdentified(const TDetectorIdentity& Identity, const std::string& Port,
                             const TSetupRequest& Request, TSetupExchange& Exchange) {
    // A firmware the rules do not serve allows nothing, and is refused.
    const bool Refused = SetupRefusal(Identity, Request) != TRefusal::None;
    const bool Written = Refused || WriteRequest(Request, Exchange);
    const TStatedModes Stated = Exchange.ReadBack(Refused);
    return SetupOutcome(Identity, Port, Request, Written, Stated, Exchange.Stopped());
}

TSetupRecord SetupDetector(TDetectorLine& Line, const std::string& Port,
                           const TSetupRequest& Request) {
    TLineExchange Exchange(Line);
    // What the firmware allows, as the rules say now.
    Line.CheckFirmware();
    return SetupIdentified(Line.Identity(), Port, Request, Exchange);
}
