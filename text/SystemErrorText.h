// A system error as the user reads it: in Russian, whatever language the
// system speaks. The common ones (a missing file, no access, a read-only or
// full disk, a busy file, a loop of symbolic links, too many open files)
// have a text of their own; any other is named by the system's text and
// its number.
#pragma once

#include <string>

// `Code` is an errno value.
std::string SystemErrorText(int Code);
