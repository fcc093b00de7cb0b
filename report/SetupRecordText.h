// How a setup's record is shown, on a terminal and in JSON: the result as
// "ok", "failed" or "refused", a mode as "nc" (normally closed), "no"
// (normally open), "-" (not allowed) or "?" (not known).
#pragma once

#include "protocol/TSetupRecord.h"

#include <string_view>

std::string_view SetupResultText(TSetupResult Result);
std::string_view RecordedModeText(TRecordedMode Mode);
