// What the window program needs from the system before it makes its
// application object: whether there is a display to open a window on, and
// a way to tell the user something when there is no window (its help, its
// version, why it cannot start). One implementation per platform.
#pragma once

#include <string>
#include <vector>

// Empty when a window can be opened as far as the environment tells (a
// display named, or a Qt platform chosen with -platform or
// QT_QPA_PLATFORM); otherwise the one line that says why not. `Arguments`
// are the program's, its path first.
std::string MissingDisplay(const std::vector<std::string>& Arguments);

// Shows `Text` (UTF-8, lines ending in LF) where the user who started the
// program reads it: standard output, or standard error when `Error`; on
// Windows, whose window programs have neither, the console the program was
// started from, else a message box.
void TellUser(const std::string& Text, bool Error);
