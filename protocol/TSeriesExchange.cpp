#include "protocol/TSeriesExchange.h"

#include "protocol/ReplyText.h"

#include <string>

TSeriesSetup::TExchange::TExchange(TSeriesSetup& Series, TPresent& Present, TServed& Served)
    : FSeries(Series), FSession(Series.FSession), FPresent(Present), FServed(Served),
      FWriteWait(ExchangeWait(Present.Wait)) {}

bool TSeriesSetup::TExchange::Write(TSetting Setting, TContactMode Mode) {
    if (FLost) {
        return false;
    }
    std::string Reply;
    const bool Sent = FSeries.Send(ModeCommand(Setting, Mode));
    std::uint32_t Took = 0;
    // One whose pace was taken from the box's is given the whole wait, and
    // its answer tells how quickly it answers.
    const std::uint32_t Wait = FPresent.Measured ? FWriteWait : ReplyTimeout;
    if (Sent && FSeries.AwaitOwn(Reply, TReplyKind::Answer, Wait, FPresent.Firmware, &Took)) {
        FPresent.LastHeard = FSession.Clock().GetTickCount();
        Measure(Took);
        if (ReplyHasOK(Reply)) {
            // It holds what it was given, as far as it says.
            (Setting == TSetting::Loop ? FPresent.Loop : FPresent.Tamper) = Mode;
            return true;
        }
        return false;
    }
    if (!Sent || !FSession.LastWaitHeard()) {
        // Nothing heard: the detector may have gone during the write, and
        // what answers a read-back now may be the next one. One that does
        // not answer writes is still the one that answers "+v" at once: its
        // silence is the write's, not an empty cable's.
        FPresent.LastHeard = FSession.Clock().GetTickCount();
        Lose();
    }
    return false;
}

TStatedModes TSeriesSetup::TExchange::ReadBack(bool /*Refused*/) {
    // Refused or not: a detector of the series has only been probed, what
    // it holds is read here.
    TStatedModes Stated;
    for (const TSettingRow& R : SettingRows) {
        if (FSession.Allowed(R.Setting)) {
            std::optional<TContactMode>& Held =
                R.Setting == TSetting::Loop ? FPresent.Loop : FPresent.Tamper;
            Stated[R.Setting] = Read(R.Read, Held);
            Held = Stated[R.Setting];
        }
    }
    return Stated;
}

std::optional<TContactMode> TSeriesSetup::TExchange::Read(const char* Command,
                                                          std::optional<TContactMode> Held) {
    std::optional<TContactMode> Stated;
    if (FLost || ReadOnce(Command, Stated)) {
        return Stated;
    }
    // Its reply was lost. Asked again only once it is known to be the same
    // detector: it answers "+v" before the cable can have been empty for
    // SwapGap.
    FSession.Pause(CheckPause);
    const THeard Check = FSeries.Ask(FPresent.Wait);
    const bool Answered = Check.Kind == TAnswer::Known || Check.Kind == TAnswer::Unknown;
    if (!Answered) {
        Lose();
        return std::nullopt;
    }
    if (!Names(Check, FPresent.Firmware) ||
        static_cast<std::uint32_t>(Check.At - FPresent.LastHeard) >= FPresent.Window) {
        Replaced(Check);
        return std::nullopt;
    }
    FPresent.LastHeard = Check.At;
    if (!ReadOnce(Command, Stated)) {
        Lose();
        return std::nullopt;
    }
    if (Stated && Held && Stated != Held) {
        // Not the mode this detector was given or read: the one that
        // answered is another.
        Replaced(Check);
        return std::nullopt;
    }
    return Stated;
}

bool TSeriesSetup::TExchange::ReadOnce(const char* Command, std::optional<TContactMode>& Stated) {
    std::string Reply;
    const bool Sent = FSeries.Send(Command);
    std::uint32_t Took = 0;
    const std::uint32_t Wait = FPresent.Measured ? FPresent.Wait : ReplyTimeout;
    if (Sent && FSeries.AwaitOwn(Reply, TReplyKind::Mode, Wait, FPresent.Firmware, &Took)) {
        FPresent.LastHeard = FSession.Clock().GetTickCount();
        Measure(Took);
        Stated = StatedMode(Reply);
        return true;
    }
    return FSession.Stopped() || (Sent && FSession.LastWaitHeard());
}

void TSeriesSetup::TExchange::Measure(std::uint32_t Took) {
    if (!FPresent.Measured) {
        FPresent.Measured = true;
        FPresent.Wait = DetectorWait(Took);
        FPresent.Window = ReturnWindow(Took);
        FSeries.FPace = Took;
    }
}

void TSeriesSetup::TExchange::Lose() {
    FServed.Lost = true;
    FLost = true;
}

void TSeriesSetup::TExchange::Replaced(THeard Next) {
    Next.New = true;
    FServed.Next = Next;
    FLost = true;
}
