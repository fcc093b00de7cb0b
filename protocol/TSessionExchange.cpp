#include "protocol/TSessionExchange.h"

bool TSessionExchange::Write(TSetting Setting, TContactMode Mode) {
    return FSession.WriteMode(Setting, Mode);
}

TStatedModes TSessionExchange::ReadBack(bool Refused) {
    // What the detector holds now, asked afresh (nothing is sent once told
    // to stop). A refused detector that was connected had its modes read by
    // the connect, and nothing was written to it since.
    if (!Refused || !FSession.Connected()) {
        FSession.ReadSettings();
    }
    return FSession.Modes();
}
