#include "protocol/TSeriesSetup.h"

#include "protocol/OpenFailureText.h"
#include "protocol/ReplyText.h"
#include "protocol/TSeriesExchange.h"
#include "rules/FilterUnit.h"

#include <algorithm>
#include <vector>

namespace {

// Replies a wait drops as "+v" replies of a slow detector before it takes
// the next one for its own: at most this many.
constexpr int MaxStaleReplies = 32;

// True when `Reply` has the shape of a firmware, or names a model code,
// rather than a mode, an "OK" or noise.
bool NamesFirmware(const std::string& Reply) {
    return RecognizeModel(Reply, true) || FirmwareShaped(CleanFirmware(Reply));
}

// A "+v" reply of the detector that answered `Firmware`, or of any model.
bool IsVersionReply(const std::string& Reply, const std::string& Firmware) {
    return (!Firmware.empty() && Reply.find(Firmware) != std::string::npos) || NamesFirmware(Reply);
}

} // namespace

TSeriesSetup::TSeriesSetup(TDetectorLine& Session, TLineHost& FrontEnd, std::string PortName,
                           TSetupRequest Request)
    : FSession(Session), FFrontEnd(FrontEnd), FRequest(Request), FPortName(std::move(PortName)) {}

bool TSeriesSetup::Names(const THeard& Heard, const std::string& Firmware) {
    if (Firmware.empty()) {
        return false;
    }
    if (Heard.Firmware == Firmware) {
        return true;
    }
    // Noise around its answer is still its answer.
    const std::size_t At = Heard.Reply.find(Firmware);
    const std::size_t End = At + Firmware.size();
    return At != std::string::npos &&
           (End >= Heard.Reply.size() || Heard.Reply[End] < '0' || Heard.Reply[End] > '9');
}

std::uint32_t TSeriesSetup::DetectorWait(std::uint32_t Took) {
    return std::clamp<std::uint32_t>(Took + std::max<std::uint32_t>(100, Took / 4), CheckWait,
                                     ReplyTimeout);
}

std::uint32_t TSeriesSetup::ExchangeWait(std::uint32_t Wait) {
    return std::min<std::uint32_t>(Wait + 1000, ReplyTimeout);
}

std::uint32_t TSeriesSetup::PaceWait(std::uint32_t Took) {
    return std::clamp<std::uint32_t>(Took + std::max<std::uint32_t>(100, Took / 8), AskWait,
                                     ReplyTimeout);
}

std::uint32_t TSeriesSetup::QuickGap(std::uint32_t Took) {
    // An answer comes at least its reply time after the detector was put on;
    // a reply measured by polls is up to two polls longer than that.
    return SwapGap + (Took > 2 * SeriesPoll ? Took - 2 * SeriesPoll : 0);
}

std::uint32_t TSeriesSetup::ReturnWindow(std::uint32_t Took) {
    return Took >= SlowPace ? CheckPause + 2 * DetectorWait(Took) + 2 * SeriesPoll : QuickGap(Took);
}

std::uint32_t TSeriesSetup::AskWaitNow() const {
    if (!FPace) {
        return FirstAskWait;
    }
    return *FPace >= SlowPace ? PaceWait(*FPace) : AskWait;
}

bool TSeriesSetup::Send(const std::string& Command) {
    // The same command again takes a late reply to the first for its own.
    if (Command != FLastSent) {
        FSession.Drain();
    }
    FLastSent = Command;
    return FSession.SendCommand(Command);
}

bool TSeriesSetup::Await(std::string& Reply, TReplyKind Kind, std::uint32_t Timeout) {
    // A reply on its way is not cut short; noise that came instead of one
    // does not hold the wait for long either.
    const std::uint32_t OnceHeard = std::min<std::uint32_t>(2 * Timeout, ReplyTimeout);
    return FSession.WaitReply(Reply, Kind, {Timeout, SeriesPoll, OnceHeard});
}

bool TSeriesSetup::AwaitOwn(std::string& Reply, TReplyKind Kind, std::uint32_t Timeout,
                            const std::string& Firmware, std::uint32_t* Took) {
    std::string Rest;
    for (int Stale = 0; Stale <= MaxStaleReplies; ++Stale) {
        std::string Got;
        const std::uint32_t From = FSession.Clock().GetTickCount();
        if (!Await(Got, Kind, Timeout)) {
            Reply = Rest;
            return false;
        }
        if (Took) {
            *Took = FSession.Clock().GetTickCount() - From;
        }
        Rest += Got;
        for (std::string One = FirstReply(Rest);
             !Rest.empty() && ReplyHasOK(One) && IsVersionReply(One, Firmware);
             One = FirstReply(Rest)) {
            Rest.erase(0, One.size());
        }
        if (ReplyHasOK(Rest) || ReplyHasError(Rest)) {
            Reply = Rest;
            return true;
        }
        // Only "+v" replies so far: the detector answers this command after
        // them.
    }
    Reply = Rest;
    return false;
}

TSeriesSetup::THeard TSeriesSetup::Ask(std::uint32_t Wait) {
    THeard Heard;
    const std::uint32_t Sent = FSession.Clock().GetTickCount();
    if (!Send("+v")) {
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
    Heard.At = FSession.Clock().GetTickCount();
    Heard.Took = Heard.At - Sent;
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

TSeriesSetup::THeard TSeriesSetup::Identify(const std::optional<TPresent>& Left) {
    // The last answer that named a firmware the rules do not know, while it
    // is still in doubt: a detector answers again (a slow one within
    // ReplyTimeout), and the same unknown firmware twice is a detector of a
    // model not served.
    std::optional<THeard> Doubt;
    while (!FFrontEnd.Terminated()) {
        if (Doubt && static_cast<std::uint32_t>(FSession.Clock().GetTickCount() - Doubt->At) >=
                         ReplyTimeout) {
            Doubt.reset();
        }
        const THeard Heard = Ask(AskWaitNow());
        if (Heard.Kind == TAnswer::None || Heard.Kind == TAnswer::Noise) {
            continue;
        }
        if (Heard.Kind == TAnswer::Known || Heard.Kind == TAnswer::PortLost ||
            (Left && Heard.Firmware == Left->Firmware) ||
            (Doubt && Doubt->Firmware == Heard.Firmware)) {
            return Heard;
        }
        Doubt = Heard;
    }
    return {};
}

std::optional<TSeriesSetup::TProbed> TSeriesSetup::Probe(const THeard& Answer, bool Tamper) {
    TProbed Probed;
    std::uint32_t From = FSession.Clock().GetTickCount();
    std::string Reply;
    if (!Send(Row(TSetting::Loop).Read)) {
        return std::nullopt;
    }
    // How long the reply took once the line was clear of "+v" replies.
    for (int Stale = 0; Stale <= MaxStaleReplies; ++Stale) {
        // Any answer ends the wait: a reply of nothing but "OK" names no
        // mode, but came as quickly as this detector answers.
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
            Probed.Took = Now - From;
            Probed.Loop = StatedMode(Rest);
            break;
        }
        From = Now;
        if (Stale == MaxStaleReplies) {
            return std::nullopt;
        }
    }
    if (Tamper && Send(Row(TSetting::Tamper).Read) &&
        AwaitOwn(Reply, TReplyKind::Mode, DetectorWait(Probed.Took), Answer.Firmware)) {
        Probed.Tamper = StatedMode(Reply);
    }
    return Probed;
}

TSetupRecord TSeriesSetup::SetUp(TPresent& Present, TServed& Served) {
    TExchange Exchange(*this, Present, Served);
    FSession.CheckFirmware();
    return SetupIdentified(FSession.Identity(), FPortName, FRequest, Exchange);
}

TSeriesSetup::TServed TSeriesSetup::Serve(const THeard& Answer, std::optional<TProbed> Probed,
                                          bool Probing, TPresent& Present,
                                          const TRecordHandler& OnRecord) {
    TServed Served;
    // A detector of a slow box that answered its "+v" at the box's pace was
    // heard answering that very "+v": its reply time is known, and no other
    // "+v" is waiting in it.
    bool Measured = true;
    if (!Probed && FPace && *FPace >= SlowPace && Answer.Took >= *FPace * 3 / 4 &&
        Answer.Took <= PaceWait(*FPace)) {
        Probed = TProbed{Answer.Took, std::nullopt, std::nullopt};
        Measured = false;
    }
    if (!Probed && Probing) {
        Probed = Probe(Answer, false);
    }
    Present = TPresent{};
    Present.Firmware = Answer.Firmware;
    Present.LastHeard = FSession.Clock().GetTickCount();
    Present.Measured = Measured;
    if (Probed) {
        FPace = Probed->Took;
        Present.Wait = DetectorWait(Probed->Took);
        Present.Window = ReturnWindow(Probed->Took);
        Present.Loop = Probed->Loop;
        Present.Tamper = Probed->Tamper;
    } else {
        // Its silence is the probe's: one of its firmware that answers at
        // once after it is told by its modes, as after any lost answer.
        Present.Wait = ReplyTimeout;
        Present.Window = QuickGap(Answer.Took);
    }
    TSetupRecord Record;
    if (FSession.TakeVersion(Answer.Reply) != TIdentifyResult::Identified) {
        Record = UnservedRecord(FPortName, Answer.Firmware);
    } else if (!Probed && !FSession.Stopped()) {
        // It answered "+v" and then nothing: nothing is written to what may
        // be the next detector.
        FSession.CheckFirmware();
        Record = SetupOutcome(FSession.Identity(), FPortName, FRequest, false, {}, false);
        if (Record.Result == TSetupResult::Failed) {
            Record.Reason = "прибор не отвечает";
        }
        Served.Lost = true;
    } else {
        Record = SetUp(Present, Served);
    }
    // A detector is done even if Ctrl+C came during it: it is reported.
    OnRecord(Record);
    return Served;
}

TSeriesSetup::THeard TSeriesSetup::AwaitGone(TPresent& Present) {
    // Another firmware heard once, not yet taken for another detector.
    std::optional<std::string> Candidate;
    std::size_t Turn = 0;
    while (!FFrontEnd.Terminated()) {
        FSession.Pause(CheckPause);
        if (FFrontEnd.Terminated()) {
            break;
        }
        // "+v", then each mode it is known to hold, in turn.
        std::vector<const char*> Checks{"+v"};
        if (Present.Loop) {
            Checks.push_back(Row(TSetting::Loop).Read);
        }
        if (Present.Tamper) {
            Checks.push_back(Row(TSetting::Tamper).Read);
        }
        const char* Command = Checks[Turn++ % Checks.size()];
        if (std::string(Command) == "+v") {
            const THeard Heard = Ask(Present.Wait);
            switch (Heard.Kind) {
            case TAnswer::PortLost:
                return Heard;
            case TAnswer::None:
            case TAnswer::Noise:
                // No answer of its own: noise keeps no detector on the cable.
                Candidate.reset();
                return {};
            case TAnswer::Known:
            case TAnswer::Unknown:
                if (Names(Heard, Present.Firmware)) {
                    Present.LastHeard = Heard.At;
                    Candidate.reset();
                    continue;
                }
                // Another firmware: the rules know it and the cable was heard
                // empty, or it answered so twice in a row (noise does not).
                if (Candidate == Heard.Firmware) {
                    THeard Next = Heard;
                    Next.New = true;
                    return Next;
                }
                Candidate = Heard.Firmware;
                continue;
            }
        }
        const std::optional<TContactMode> Held =
            Command == Row(TSetting::Loop).Read ? Present.Loop : Present.Tamper;
        std::string Reply;
        if (!Send(Command)) {
            THeard Lost;
            Lost.Kind = FFrontEnd.Terminated() ? TAnswer::None : TAnswer::PortLost;
            return Lost;
        }
        const bool Answered = AwaitOwn(Reply, TReplyKind::Mode, Present.Wait, Present.Firmware);
        const std::optional<TContactMode> Stated = Answered ? StatedMode(Reply) : std::nullopt;
        if (!Answered && FSession.PortGone() && !FFrontEnd.Terminated()) {
            THeard Lost;
            Lost.Kind = TAnswer::PortLost;
            return Lost;
        }
        if (Stated && Stated != Held) {
            // Another mode: another detector of this model, put on in its place.
            THeard Gone;
            Gone.New = true;
            return Gone;
        }
        if (!Stated) {
            return {};
        }
        Present.LastHeard = FSession.Clock().GetTickCount();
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

void TSeriesSetup::Tell(TStage Stage, const std::string& Firmware) {
    if (FOnStage) {
        FOnStage(Stage, Firmware);
    }
}

void TSeriesSetup::Run(const TRecordHandler& OnRecord, const TNoticeHandler& OnNotice) {
    // An answer heard while checking that the last detector was still there:
    // the next one, plugged in before the last one was missed.
    std::optional<THeard> Heard;
    // The detector last served, once it has gone: one of its firmware that
    // answers soon after may be the same one.
    std::optional<TPresent> Left;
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
        const THeard Answer = Heard ? *Heard : Identify(Left);
        Heard.reset();
        if (FFrontEnd.Terminated()) {
            break;
        }
        if (Answer.Kind == TAnswer::PortLost) {
            FSession.ClosePort();
            FPortOpen = false;
            Left.reset();
            FSession.Pause(ReopenPause);
            continue;
        }
        if (Answer.Kind != TAnswer::Known && Answer.Kind != TAnswer::Unknown) {
            continue;
        }

        TPresent Present;
        std::optional<TProbed> Probed;
        bool Again = false;
        bool Probing = true;
        if (!Answer.New && Left && Answer.Firmware == Left->Firmware &&
            static_cast<std::uint32_t>(Answer.At - Left->LastHeard) < Left->Window) {
            // The cable cannot have been empty for SwapGap: the same detector
            // after a lost answer, or a quick swap, told by its modes.
            Probed = Probe(Answer, Left->Tamper.has_value());
            Probing = false;
            const bool Known = Left->Loop || Left->Tamper;
            if (!Probed && (Known || Left->Again)) {
                // Its "+v" and then nothing: the one just gone, as far as
                // anything tells.
                continue;
            }
            // Without a mode known of it (its setup was cut short), it is
            // set up again, once: a detector that stays and again answers
            // nothing is the same one.
            const bool Same = Probed && (!Left->Loop || Probed->Loop == Left->Loop) &&
                              (!Left->Tamper || Probed->Tamper == Left->Tamper) &&
                              (Known || Left->Again);
            Again = !Known;
            if (Same) {
                Present = *Left;
                Present.LastHeard = FSession.Clock().GetTickCount();
                Left.reset();
                const THeard Next = AwaitGone(Present);
                if (Next.Kind != TAnswer::None) {
                    Heard = Next;
                } else if (!Next.New) {
                    Left = Present;
                }
                continue;
            }
        }
        Left.reset();

        Tell(TStage::Setting, Answer.Firmware);
        const TServed Served = Serve(Answer, Probed, Probing, Present, OnRecord);
        Present.Again = Again;
        if (Served.Next) {
            Heard = Served.Next;
            continue;
        }
        const THeard Next = Served.Lost ? THeard{} : AwaitGone(Present);
        if (Next.Kind != TAnswer::None) {
            Heard = Next;
        } else if (!Next.New) {
            Left = Present;
        }
    }
}
