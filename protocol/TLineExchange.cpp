#include "protocol/TLineExchange.h"

bool TLineExchange::Write(TSetting Setting, TContactMode Mode) {
    return FLine.WriteMode(Setting, Mode);
}

TStatedModes TLineExchange::ReadBack(bool Refused) {
    // What the detector holds now, asked afresh (nothing is sent once told
    // to stop). A refused detector that was connected had its modes read by
    // the connect, and nothing was written to it since.
    if (!Refused || !FLine.Connected()) {
        FLine.ReadSettings();
    }
    return FLine.Modes();
}
