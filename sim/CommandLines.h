// The commands that came on a simulated port: what the master side of its
// pseudo-terminal holds is read and each complete command handed on, in
// the order it came. A command ends at a carriage return (at a line feed
// too when `LineFeedEnds`; otherwise a line feed is dropped); empty lines
// are no commands.
#pragma once

#include <functional>
#include <string>

// Reads until nothing more is there. `Pending` holds the bytes of a command
// not yet complete, from one call to the next.
void TakeCommandLines(int Master, std::string& Pending, bool LineFeedEnds,
                      const std::function<void(std::string Command)>& OnCommand);
