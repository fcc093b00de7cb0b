// The exchange of a set on a session that is connected, or whose version has
// just been asked: the session's own write and read of the modes
// (WriteMode, ReadSettings), as the window's buttons and connect make them.
#pragma once

#include "protocol/TDetectorLine.h"
#include "protocol/TSetupExchange.h"

class TSessionExchange : public TSetupExchange {
public:
    explicit TSessionExchange(TDetectorLine& Session) : FSession(Session) {}

    bool Write(TSetting Setting, TContactMode Mode) override;
    TStatedModes ReadBack(bool Refused) override;
    bool Stopped() override { return FSession.Stopped(); }

private:
    TDetectorLine& FSession;
};
