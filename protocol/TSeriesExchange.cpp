#include "protocol/TSeriesExchange.h"

#include "protocol/ReplyText.h"

#include <string>

TSeriesSetup::TExchange::TExchange(TSeriesSetup& Series, const THeard& Answer, TServed& Served)
    : FSeries(Series), FSession(Series.FSession), FAnswer(Answer), FServed(Served),
      FWait(ExchangeWait(Served.Wait)) {}

bool TSeriesSetup::TExchange::Write(TSetting Setting, TContactMode Mode) {
    std::string Reply;
    const bool Sent = FSession.SendCommand(ModeCommand(Setting, Mode));
    if (Sent && FSeries.Await(Reply, TReplyKind::Answer, FWait) && ReplyHasOK(Reply)) {
        return true;
    }
    if (!Sent || !FSession.LastWaitHeard()) {
        // Nothing heard: the detector may have gone during the write, and
        // what answers a read-back now may be the next one.
        Lose(1);
    }
    return false;
}

TStatedModes TSeriesSetup::TExchange::ReadBack(bool /*Refused*/) {
    // Refused or not: a detector of the series has only been probed, what
    // it holds is read here.
    TStatedModes Stated;
    for (const TSettingRow& R : SettingRows) {
        if (FSession.Allowed(R.Setting)) {
            Stated[R.Setting] = Read(R.Setting);
        }
    }
    return Stated;
}

std::optional<TContactMode> TSeriesSetup::TExchange::Read(TSetting Setting) {
    std::optional<TContactMode> Stated;
    if (FLost || ReadOnce(Setting, Stated) || !StillThere() || ReadOnce(Setting, Stated)) {
        return Stated;
    }
    // Two reads unheard, though it answered the check between them.
    Lose(1);
    return Stated;
}

bool TSeriesSetup::TExchange::ReadOnce(TSetting Setting, std::optional<TContactMode>& Stated) {
    std::string Reply;
    const bool Sent = FSession.SendCommand(Row(Setting).Read);
    if (Sent && FSeries.Await(Reply, TReplyKind::Mode, FWait)) {
        Stated = StatedMode(Reply);
        return true;
    }
    return FSession.Stopped() || (Sent && FSession.LastWaitHeard());
}

bool TSeriesSetup::TExchange::StillThere() {
    FSession.Pause(PresencePoll);
    const THeard Check = FSeries.Ask(FServed.Wait, true);
    if (Check.Kind == TAnswer::Known && Check.Firmware != FAnswer.Firmware) {
        // Another detector answered: this one went during its read-back, the
        // cable heard empty meanwhile.
        FServed.Next = Check;
        FLost = true;
        return false;
    }
    if (Check.Reply.find(FAnswer.Firmware) == std::string::npos) {
        // Silence, or noise that is not its answer: two misses.
        Lose(PresenceMisses);
        return false;
    }
    return true;
}

void TSeriesSetup::TExchange::Lose(int Misses) {
    FServed.Misses = Misses;
    FLost = true;
}
