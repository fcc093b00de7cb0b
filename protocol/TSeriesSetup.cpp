#include "TSeriesSetup.h"

#include "OpenFailureText.h"
#include "ReplyText.h"

TSeriesSetup::TSeriesSetup(TDetectorSession& Session, TFrontEnd& FrontEnd, TClock& Clock,
                           TSetupRequest Request)
    : FSession(Session), FFrontEnd(FrontEnd), FClock(Clock), FRequest(Request) {}

TSeriesSetup::TAnswer TSeriesSetup::Ask() {
    const std::uint32_t Start = FClock.GetTickCount();
    if (FSession.ReadVersion(1)) {
        return TAnswer::Detector;
    }
    if (!FSession.VersionReply().empty()) {
        return TAnswer::Unknown;
    }
    // Silence comes after a whole wait; a command that did not go out
    // returns at once.
    const std::uint32_t Spent = FClock.GetTickCount() - Start;
    return Spent < ReplyTimeout && !FFrontEnd.Terminated() ? TAnswer::PortLost : TAnswer::None;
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
    // An answer heard while waiting for the last detector to go: the next
    // one, plugged in before the last one was missed.
    bool Heard = false;
    TAnswer Answer = TAnswer::None;
    while (!FFrontEnd.Terminated()) {
        if (!EnsurePortOpen(OnNotice)) {
            if (FNoSerialPort) {
                return;
            }
            continue;
        }
        if (!Heard) {
            Answer = Ask();
        }
        Heard = false;
        if (FFrontEnd.Terminated()) {
            break;
        }
        if (Answer == TAnswer::PortLost) {
            FSession.ClosePort();
            FPortOpen = false;
            FSession.Pause(ReopenPause);
            continue;
        }
        if (Answer == TAnswer::None) {
            continue;
        }

        const TSetupRecord Record =
            SetupDetector(FSession, Port, Answer == TAnswer::Detector, FRequest);
        // A detector is done even if Ctrl+C came during it: it is reported.
        Count(Record);
        OnRecord(Record);

        const std::string Present = CleanFirmware(FSession.VersionReply());
        while (!FFrontEnd.Terminated()) {
            FSession.Pause(PresencePoll);
            Answer = Ask();
            if (Answer == TAnswer::None || Answer == TAnswer::PortLost) {
                Heard = Answer == TAnswer::PortLost;
                break;
            }
            if (CleanFirmware(FSession.VersionReply()) != Present) {
                Heard = true;
                break;
            }
        }
    }
}
