// A failed connect in the user's words: the error box's text and its
// details.
#pragma once

#include "protocol/TConnectOutcome.h"

#include <string>

struct TOutcomeText {
    std::string Text;
    std::string Detail;
};

// `Port` is the name the connect was asked for.
TOutcomeText ConnectOutcomeText(const TConnectOutcome& Outcome, const std::string& Port);
