// The user's home folder, under which the window keeps its reports and
// what it remembers. On POSIX it is HOME; where HOME is empty or unset (a
// service, "env -i", a broken session) it is taken from the system's user
// database instead, never the root of the file system.
#pragma once

#include <QString>

// Sets HOME from the user database when it is empty or unset, so that every
// path under the home (the documents folder, the settings) is the user's;
// does nothing when HOME is set, and on Windows. Call before any such path
// is asked for.
void SettleUserHome();

// The home folder, absolute; empty when the user has none.
QString UserHomeFolder();
