// How the command line names a contact mode: "nc" (normally closed, 01),
// "no" (normally open, 00), "-" when the firmware does not allow the setting
// and "?" when the mode could not be read.
#pragma once

#include <optional>
#include <string>

std::string ModeText(bool Allowed, std::optional<int> Mode);
