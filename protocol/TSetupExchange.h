// What a setup (SetupIdentified) says to the detector and hears back: the
// one part that differs between a set on a connected line
// (TLineExchange) and a detector of a series (TSeriesSetup's own, which
// waits as long as that detector takes and notices one that has gone).
#pragma once

#include "protocol/TContactMode.h"
#include "protocol/TSetting.h"

class TSetupExchange {
public:
    virtual ~TSetupExchange() = default;

    // Writes `Mode` to the setting; true when the detector acknowledged it.
    virtual bool Write(TSetting Setting, TContactMode Mode) = 0;
    // Reads back the modes the firmware allows. `Refused`: the request was
    // refused, so nothing was written.
    virtual TStatedModes ReadBack(bool Refused) = 0;
    // True once told to stop (the window closed, Ctrl+C): nothing more was
    // sent, and what was asked may or may not have reached the detector.
    virtual bool Stopped() = 0;
};
