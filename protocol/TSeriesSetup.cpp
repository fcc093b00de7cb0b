#include "protocol/TSeriesSetup.h"

#include "protocol/OpenFailureText.h"
#include "protocol/ReplyText.h"
#include "protocol/TSeriesExchange.h"
#include "rules/FilterUnit.h"

#include <algorithm>

namespace {

// Replies a probe drops as "+v" replies of a slow detector before it takes
// the next one for its own: at most this many.
constexpr int MaxStaleReplies = 32;

// True when `Reply` names a firmware rather than a mode, an "OK" or noise.
bool NamesFirmware(const std::string& Reply) {
    const std::string Text = CleanFirmware(Reply);
    return !Text.empty() && !StatedMode(Reply);
}

// A "+v" reply of the detector that answered `Firmware`, or of any model.
bool IsVersionReply(const std::string& Reply, const std::string& Firmware) {
    return (!Firmware.empty() && Reply.find(Firmware) != std::string::npos) ||
           RecognizeModel(Reply, true);
}

} // namespace

TSeriesSetup::TSeriesSetup(TDetectorLine& Session, TLineHost& FrontEnd, std::string PortName,
                           TSetupRequest Request)
    : FSession(Session), FFrontEnd(FrontEnd), FRequest(Request), FPortName(std::move(PortName)) {}

std::uint32_t TSeriesSetup::DetectorWait(std::uint32_t Took) {
    return std::clamp<std::uint32_t>(Took + WaitMargin, PresenceWait, ReplyTimeout);
}

std::uint32_t TSeriesSetup::ExchangeWait(std::uint32_t Wait) {
    return std::min<std::uint32_t>(Wait + 1000, ReplyTimeout);
}

bool TSeriesSetup::Await(std::string& Reply, TReplyKind Kind, std::uint32_t Timeout) {
    return FSession.WaitReply(Reply, Kind, {Timeout, SeriesPoll, ReplyTimeout});
}

TSeriesSetup::THeard TSeriesSetup::Ask(std::uint32_t Wait, bool Drain) {
    THeard Heard;
    if (Drain) {
        FSession.Drain();
    }
    if (!FSession.SendCommand("+v")) {
        Heard.Kind = FFrontEnd.Terminated() ? TAnswer::None : TAnswer::PortLost;
        return Heard;
    }
    std::string Reply;
    if (!Await(Reply, TReplyKind::Any, Wait)) {
        // Silence, or a port that said it is gone.
        Heard.Kind =
            FSession.PortGone() && !FFrontEnd.Terminated() ? TAnswer::PortLost : TAnswer::None;
        return Heard;
    }
    // The first reply that names a firmware: a late "OK" or mode reply that
    // came in the same read goes before it.
    std::string Rest = Reply;
    Heard.Reply = FirstReply(Rest);
    while (!NamesFirmware(Heard.Reply) && Heard.Reply.size() < Rest.size()) {
        Rest.erase(0, Heard.Reply.size());
        Heard.Reply = FirstReply(Rest);
    }
    if (!NamesFirmware(Heard.Reply)) {
        Heard.Kind = TAnswer::Noise;
        return Heard;
    }
    Heard.Firmware = CleanFirmware(Heard.Reply);
    const TFilter& Rules = FSession.Rules();
    Heard.Kind = Rules.CheckLoop(Heard.Firmware) || Rules.CheckTamper(Heard.Firmware)
                     ? TAnswer::Known
                     : TAnswer::Unknown;
    return Heard;
}

TSeriesSetup::THeard TSeriesSetup::Identify() {
    // The last answer that named no firmware the rules know, while it is
    // still in doubt: noise does not repeat itself, a detector answers
    // again (a slow one within ReplyTimeout), and the same unknown firmware
    // twice is a detector of a model not served.
    std::optional<THeard> Doubt;
    std::uint32_t DoubtSince = 0;
    while (!FFrontEnd.Terminated()) {
        if (Doubt && static_cast<std::uint32_t>(FSession.Clock().GetTickCount() - DoubtSince) >=
                         ReplyTimeout) {
            Doubt.reset();
        }
        const THeard Heard = Ask(AskWait, false);
        if (Heard.Kind == TAnswer::None) {
            continue;
        }
        if (Heard.Kind == TAnswer::Known || Heard.Kind == TAnswer::PortLost) {
            return Heard;
        }
        if (Heard.Kind == TAnswer::Unknown && Doubt && Doubt->Kind == TAnswer::Unknown &&
            Doubt->Firmware == Heard.Firmware) {
            return Heard;
        }
        if (!Doubt || Heard.Kind == TAnswer::Unknown) {
            Doubt = Heard;
            DoubtSince = FSession.Clock().GetTickCount();
        }
        // Whatever came with it goes before the next ask.
        FSession.Drain();
    }
    return {};
}

std::optional<std::uint32_t> TSeriesSetup::Probe(const THeard& Answer) {
    FSession.Drain();
    if (!FSession.SendCommand(Row(TSetting::Loop).Read)) {
        return std::nullopt;
    }
    std::uint32_t From = FSession.Clock().GetTickCount();
    for (int Stale = 0; Stale <= MaxStaleReplies; ++Stale) {
        std::string Reply;
        if (!Await(Reply, TReplyKind::Answer, ReplyTimeout)) {
            return std::nullopt;
        }
        std::string Rest = Reply;
        for (std::string One = FirstReply(Rest);
             !Rest.empty() && ReplyHasOK(One) && IsVersionReply(One, Answer.Firmware);
             One = FirstReply(Rest)) {
            Rest.erase(0, One.size());
        }
        const std::uint32_t Now = FSession.Clock().GetTickCount();
        if (ReplyHasOK(Rest) || ReplyHasError(Rest)) {
            return Now - From;
        }
        // Only "+v" replies: the detector answers the probe after them.
        From = Now;
    }
    return std::nullopt;
}

TSetupRecord TSeriesSetup::SetUp(const THeard& Answer, TServed& Served) {
    TExchange Exchange(*this, Answer, Served);
    FSession.CheckFirmware();
    return SetupIdentified(FSession.Identity(), FPortName, FRequest, Exchange);
}

TSeriesSetup::TServed TSeriesSetup::Serve(const THeard& Answer, const TRecordHandler& OnRecord) {
    TServed Served;
    const std::optional<std::uint32_t> Took = Probe(Answer);
    Served.Wait = Took ? DetectorWait(*Took) : ReplyTimeout;
    TSetupRecord Record;
    if (FSession.TakeVersion(Answer.Reply) != TIdentifyResult::Identified) {
        Record = UnservedRecord(FPortName, Answer.Firmware);
    } else if (!Took && !FSession.Stopped()) {
        // It answered "+v" and then nothing: nothing is written to what may
        // be the next detector.
        FSession.CheckFirmware();
        Record = SetupOutcome(FSession.Identity(), FPortName, FRequest, false, {}, false);
        if (Record.Result == TSetupResult::Failed) {
            Record.Reason = "прибор не отвечает";
        }
        Served.Misses = 1;
    } else {
        Record = SetUp(Answer, Served);
    }
    if (!Took && Served.Misses == 0) {
        Served.Misses = 1;
    }
    // A detector is done even if Ctrl+C came during it: it is reported.
    Count(Record);
    OnRecord(Record);
    return Served;
}

TSeriesSetup::THeard TSeriesSetup::AwaitGone(const THeard& Answer, const TServed& Served) {
    const std::string& Present = Answer.Firmware;
    int Misses = Served.Misses;
    // Another firmware heard once, not yet taken for another detector.
    std::optional<std::string> Candidate;
    // The first check after the setup drains the line rather than let it
    // settle: a late reply to the setup is told by what it says.
    bool Drain = true;
    while (!FFrontEnd.Terminated()) {
        if (Misses >= PresenceMisses) {
            return {};
        }
        if (Misses == 0) {
            FSession.Pause(PresencePoll);
            if (FFrontEnd.Terminated()) {
                break;
            }
        }
        const THeard Heard = Ask(Served.Wait, Drain);
        Drain = false;
        switch (Heard.Kind) {
        case TAnswer::PortLost:
            return Heard;
        case TAnswer::None:
            ++Misses;
            Candidate.reset();
            break;
        case TAnswer::Noise:
            break;
        case TAnswer::Known:
        case TAnswer::Unknown:
            // Noise around this detector's own answer is still its answer.
            if (Heard.Firmware == Present || Heard.Reply.find(Present) != std::string::npos) {
                Misses = 0;
                Candidate.reset();
                break;
            }
            // Another firmware: the rules know it and the cable was heard
            // empty, or it answered so twice in a row (noise does not).
            if ((Heard.Kind == TAnswer::Known && Misses > 0) || Candidate == Heard.Firmware) {
                return Heard;
            }
            Candidate = Heard.Firmware;
            break;
        }
    }
    return {};
}

bool TSeriesSetup::EnsurePortOpen(const TNoticeHandler& OnNotice) {
    if (FPortOpen) {
        return true;
    }
    const std::string& Port = FPortName;
    if (FSession.OpenPort(Port)) {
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
    if (Record.Result == TSetupResult::Ok) {
        ++FSet;
    } else if (Record.Result == TSetupResult::Refused) {
        ++FRefused;
    } else {
        ++FFailed;
    }
}

void TSeriesSetup::Tell(TStage Stage, const std::string& Firmware) {
    if (FOnStage) {
        FOnStage(Stage, Firmware);
    }
}

void TSeriesSetup::Run(const TRecordHandler& OnRecord, const TNoticeHandler& OnNotice) {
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
        if (!Heard) {
            Tell(TStage::Waiting);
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
        if (Answer.Kind != TAnswer::Known && Answer.Kind != TAnswer::Unknown) {
            continue;
        }

        Tell(TStage::Setting, Answer.Firmware);
        const TServed Served = Serve(Answer, OnRecord);
        if (Served.Next) {
            Heard = Served.Next;
            continue;
        }
        const THeard Next = AwaitGone(Answer, Served);
        if (Next.Kind != TAnswer::None) {
            Heard = Next;
        }
    }
}
