// What the tests need to know about the system they run on, and what they
// make it do.
#pragma once

#include <string>

// Whether the program runs under Wine rather than on Windows itself (false
// on every other system).
bool UnderWine();

// Tells every port watch (TPortWatch) of the process that ports may have
// changed, as the system does when an adapter is plugged in: on POSIX an
// entry made in and removed from `WatchFolder`, on Windows a device-change
// notification sent to each watch's window.
void AnnouncePortChange(const std::string& WatchFolder);
