// The series' exchange of a setup (SetupIdentified) on a detector it has
// probed. A write waits as long as this detector takes and a second more
// (ExchangeWait), a read-back as long as a check; "+v" replies that come
// before an answer (a slow detector answers each "+v" it heard) are dropped.
// A write is acknowledged with "OK", and an "ERROR" is the detector's
// refusal and ends the wait at once. A write that hears nothing loses the
// detector: it may have gone, and what answers a read-back now may be the
// next one, so nothing more is asked. A read-back that hears nothing is
// asked again only once a "+v" found the detector still there, the cable
// never heard empty for SwapGap; an answer then that names a mode other
// than the one just written or read is another detector's, which is the
// next one to set up.
#pragma once

#include "protocol/TSeriesSetup.h"
#include "protocol/TSetupExchange.h"

#include <cstdint>
#include <optional>

class TSeriesSetup::TExchange : public TSetupExchange {
public:
    // For the detector `Present` (its modes as probed become those read
    // back); `Served` gets whether it was lost and the next detector, if
    // one answered meanwhile.
    TExchange(TSeriesSetup& Series, TPresent& Present, TServed& Served);

    bool Write(TSetting Setting, TContactMode Mode) override;
    TStatedModes ReadBack(bool Refused) override;
    bool Stopped() override { return FSession.Stopped(); }

private:
    // The read-back of one mode with `Command` ("+ms", "+mt"); `Held` is
    // the mode the detector is known to hold, if any.
    std::optional<TContactMode> Read(const char* Command, std::optional<TContactMode> Held);
    // One read: true when it is decided (answered, heard something that is
    // no answer, or told to stop), false when it heard nothing at all or
    // could not be sent.
    bool ReadOnce(const char* Command, std::optional<TContactMode>& Stated);
    // Its answer took `Took`: how quickly it answers, if that was only
    // taken from the box's pace.
    void Measure(std::uint32_t Took);
    // The detector is lost.
    void Lose();
    // `Next` answered in its place.
    void Replaced(THeard Next);

    TSeriesSetup& FSeries;
    TDetectorLine& FSession;
    TPresent& FPresent;
    TServed& FServed;
    const std::uint32_t FWriteWait;
    bool FLost = false;
};
