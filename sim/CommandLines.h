// The commands in what came on a simulated port: each complete command
// handed on, in the order it came. A command ends at a carriage return (at
// a line feed too when `LineFeedEnds`; otherwise a line feed is dropped);
// empty lines are no commands. Standard C++ only: a box on a line in memory
// splits what its port wrote as a pseudo-terminal's reader does.
#pragma once

#include <functional>
#include <string>

// Splits `Bytes` into commands. `Pending` holds the bytes of a command not
// yet complete, from one call to the next.
void SplitCommandLines(const std::string& Bytes, std::string& Pending, bool LineFeedEnds,
                       const std::function<void(std::string Command)>& OnCommand);
