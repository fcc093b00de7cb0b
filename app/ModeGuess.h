// The mode the main window shows for a mode reply that names none outright
// ("0\r\nOK", "ok00", noise): it checks a button all the same.
#pragma once

#include "protocol/TContactMode.h"

#include <string>

// Normally open when the reply holds "00" anywhere, otherwise normally
// closed.
TContactMode GuessedMode(const std::string& Reply);
