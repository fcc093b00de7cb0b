// detector-setup-cli ports [--long] [--json]: the serial ports in the
// window's order; with --long, what each one is.
#pragma once

#include <ostream>

int RunPortsCommand(bool Long, bool Json, std::ostream& Out);
