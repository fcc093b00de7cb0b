// A pseudo-terminal for the simulator's side of a line: raw from the start,
// so that nothing is echoed back or translated before a port has opened;
// and what its port sent, read off the master side.
#pragma once

#include <functional>
#include <string>

// Opens a pseudo-terminal pair, makes its line raw (8 bits, no echo, reads
// that never wait) and marks both descriptors close-on-exec and
// non-blocking. `Path` is the slave's name, which a port opens. False, with
// nothing left open, when any step fails.
bool OpenRawPty(int& Master, int& Slave, std::string& Path);

// Everything waiting on the master side, read until nothing more is there.
std::string ReadRawPty(int Master);

// The commands that came on the master side, as SplitCommandLines hands
// them on, read until nothing more is there.
void TakeCommandLines(int Master, std::string& Pending, bool LineFeedEnds,
                      const std::function<void(std::string Command)>& OnCommand);
