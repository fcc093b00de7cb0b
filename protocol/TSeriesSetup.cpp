#include "protocol/TSeriesSetup.h"

#include "protocol/OpenFailureText.h"
#include "protocol/ReplyText.h"
#include "rules/FilterUnit.h"

#include <optional>

TSeriesSetup::TSeriesSetup(TDetectorSession& Session, TFrontEnd& FrontEnd, TSetupRequest Request)
    : FSession(Session), FFrontEnd(FrontEnd), FRequest(Request) {}

TSeriesSetup::THeard TSeriesSetup::Ask(std::uint32_t Wait) {
    THeard Heard;
    Heard.Identified = FSession.ReadVersion(1, Wait);
    if (!FSession.VersionReply().empty()) {
        Heard.Firmware = CleanFirmware(FSession.VersionReply());
        const TFilter& Rules = FSession.Rules();
        Heard.Kind = Rules.CheckLoop(Heard.Firmware) || Rules.CheckTamper(Heard.Firmware)
                         ? TAnswer::Known
                         : TAnswer::Unknown;
        return Heard;
    }
    // Silence, or a port that took no command or said it is gone.
    Heard.Kind = FSession.PortGone() && !FFrontEnd.Terminated() ? TAnswer::PortLost : TAnswer::None;
    return Heard;
}

TSeriesSetup::THeard TSeriesSetup::Identify() {
    const THeard First = Ask(ReplyTimeout);
    if (First.Kind != TAnswer::Unknown || FFrontEnd.Terminated()) {
        return First;
    }
    const THeard Again = Ask(ReplyTimeout);
    if (Again.Kind != TAnswer::None || FFrontEnd.Terminated()) {
        return Again;
    }
    // Gone quiet after one answer: it is reported as it answered (the
    // session still holds what that answer identified), and the check that
    // went unanswered counts.
    THeard Quiet = First;
    Quiet.Unanswered = 1;
    return Quiet;
}

TSeriesSetup::THeard TSeriesSetup::AwaitGone(const THeard& Answer, bool ReadSilent) {
    if (ReadSilent) {
        return {};
    }
    const std::string& Present = Answer.Firmware;
    int Misses = Answer.Unanswered;
    while (!FFrontEnd.Terminated()) {
        if (Misses == 0) {
            FSession.Pause(PresencePoll);
        }
        if (Misses >= PresenceMisses) {
            return {};
        }
        const THeard Heard = Ask(PresenceWait);
        if (Heard.Kind == TAnswer::PortLost) {
            return Heard;
        }
        if (Heard.Kind == TAnswer::None) {
            ++Misses;
            continue;
        }
        Misses = 0;
        if (Heard.Kind == TAnswer::Known && Heard.Firmware != Present) {
            return Heard;
        }
    }
    return {};
}

bool TSeriesSetup::EnsurePortOpen(const TNoticeHandler& OnNotice) {
    if (FPortOpen) {
        return true;
    }
    const std::string Port = FFrontEnd.SelectedPort();
    if (FSession.OpenPort()) {
        FPortOpen = true;
        FPortSeen = true;
        if (FPortLost) {
            OnNotice("Порт " + Port + " снова доступен.");
        }
        FPortLost = false;
        return true;
    }
    // A path that opens but takes no line settings before the series ever
    // had it (a file, /dev/null) is no serial port: no adapter will come
    // back there, so the series ends. Later the same failure is taken for
    // an adapter going or coming back.
    FNoSerialPort = !FPortSeen && FSession.LastOpenError().Kind == TCOMOpenFailure::Setup;
    if (!FPortLost || FNoSerialPort) {
        OnNotice("Не могу открыть порт " + Port + ". " +
                 DescribeOpenFailure(FSession.LastOpenError()) +
                 (FNoSerialPort ? "" : "\nЖду, когда он появится."));
    }
    if (FNoSerialPort) {
        return false;
    }
    FPortLost = true;
    FSession.Pause(ReopenPause);
    return false;
}

void TSeriesSetup::Count(const TSetupRecord& Record) {
    if (Record.Result == "ok") {
        ++FSet;
    } else if (Record.Result == "refused") {
        ++FRefused;
    } else {
        ++FFailed;
    }
}

void TSeriesSetup::Run(const TRecordHandler& OnRecord, const TNoticeHandler& OnNotice) {
    const std::string Port = FFrontEnd.SelectedPort();
    // An answer heard while checking that the last detector was still there:
    // the next one, plugged in before the last one was missed.
    std::optional<THeard> Heard;
    while (!FFrontEnd.Terminated()) {
        if (!EnsurePortOpen(OnNotice)) {
            if (FNoSerialPort) {
                return;
            }
            continue;
        }
        if (!Heard && FOnStage) {
            FOnStage(TStage::Waiting, {});
        }
        const THeard Answer = Heard ? *Heard : Identify();
        Heard.reset();
        if (FFrontEnd.Terminated()) {
            break;
        }
        if (Answer.Kind == TAnswer::PortLost) {
            FSession.ClosePort();
            FPortOpen = false;
            FSession.Pause(ReopenPause);
            continue;
        }
        if (Answer.Kind == TAnswer::None) {
            continue;
        }

        if (FOnStage) {
            FOnStage(TStage::Setting, Answer.Firmware);
        }
        const TSetupRecord Record = Answer.Identified
                                        ? SetupDetector(FSession, Port, true, FRequest)
                                        : UnservedRecord(Port, Answer.Firmware);
        // A detector is done even if Ctrl+C came during it: it is reported.
        Count(Record);
        OnRecord(Record);

        // Only a setup reads back; a refused model was asked nothing more.
        const THeard Next = AwaitGone(Answer, Answer.Identified && FSession.ReadSilent());
        if (Next.Kind != TAnswer::None) {
            Heard = Next;
        }
    }
}
