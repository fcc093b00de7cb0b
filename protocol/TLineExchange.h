// The exchange of a set on a line that is connected, or whose version has
// just been asked: the line's own write and read of the modes (WriteMode,
// ReadSettings), as the window's buttons and connect make them.
#pragma once

#include "protocol/TDetectorLine.h"
#include "protocol/TSetupExchange.h"

class TLineExchange : public TSetupExchange {
public:
    explicit TLineExchange(TDetectorLine& Line) : FLine(Line) {}

    bool Write(TSetting Setting, TContactMode Mode) override;
    TStatedModes ReadBack(bool Refused) override;
    bool Stopped() override { return FLine.Stopped(); }

private:
    TDetectorLine& FLine;
};
