// The series' exchange of a setup (SetupIdentified) on a detector it has
// probed. Every write and read-back waits as long as this detector takes
// (ExchangeWait); a write is acknowledged with "OK", and an "ERROR" is the
// detector's refusal and ends the wait at once. One that hears nothing is a
// miss: after a write the detector may have gone, and what answers a
// read-back now may be the next one, so nothing more is asked. A read-back
// that hears nothing is tried once more if a check between the two finds the
// detector still there. A setup that has lost its detector sends nothing
// more; its presence checks start from the misses it ended with.
#pragma once

#include "protocol/TSeriesSetup.h"
#include "protocol/TSetupExchange.h"

#include <cstdint>
#include <optional>

class TSeriesSetup::TExchange : public TSetupExchange {
public:
    // For the detector that answered `Answer`; `Served` gets the misses its
    // setup ends with and the next detector, if one answered meanwhile.
    TExchange(TSeriesSetup& Series, const THeard& Answer, TServed& Served);

    bool Write(TSetting Setting, TContactMode Mode) override;
    TStatedModes ReadBack(bool Refused) override;
    bool Stopped() override { return FSession.Stopped(); }

private:
    // The read-back of one setting's mode.
    std::optional<TContactMode> Read(TSetting Setting);
    // One read: true when it is decided (answered, heard something that is
    // no answer, or told to stop), false when it heard nothing at all or
    // could not be sent.
    bool ReadOnce(TSetting Setting, std::optional<TContactMode>& Stated);
    // Checks, between two reads, that the detector is still there; when it
    // is not (silence, noise, another detector), it is lost.
    bool StillThere();
    // The detector is lost, with `Misses` commands in a row unanswered.
    void Lose(int Misses);

    TSeriesSetup& FSeries;
    TDetectorLine& FSession;
    const THeard& FAnswer;
    TServed& FServed;
    const std::uint32_t FWait;
    bool FLost = false;
};
