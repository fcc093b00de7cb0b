// What a simulated detector sends back, wherever it runs (a pseudo-terminal,
// a box of them, a line in memory): the protocol's answer to a command and
// the shapes its faults give a reply. Standard C++ only.
#pragma once

#include <cstddef>
#include <string>

// The modes a detector holds: 1 "01" normally closed, 0 "00" normally open.
struct TDetectorModes {
    int Loop = 1;
    int Tamper = 1;
};

// True for "+ms=..." and "+mt=...".
bool IsModeWrite(const std::string& Command);

// The answer to `Command` (without its CR):
//   "+v"      -> firmware, CR LF, "OK", CR LF
//   "+ms"     -> "01" or "00", CR LF, "OK", CR LF   (same for "+mt"), or
//                `ModeReply` when it is not empty
//   "+ms=XX"  -> stores XX (unless `KeepsModes`), "OK", CR LF
//   anything else, a write of another value too -> "ERROR", CR LF
std::string DetectorAnswer(const std::string& Command, const std::string& Firmware,
                           const std::string& ModeReply, TDetectorModes& Modes, bool KeepsModes);

// Printable bytes that never form "OK" (in any letter case, as the session
// looks for it), "ERROR" or a line end.
std::string FloodText(std::size_t Size);
// "OK" lines, about `Size` bytes of them.
std::string OkLines(std::size_t Size);
// Zeros ahead of the reply and one just before its last line end.
std::string WithZeroBytes(const std::string& Reply);
// Garbage before and after the reply.
std::string WithGarbage(const std::string& Reply);
// Where a reply is cut in two: inside its "OK", else in the middle.
std::size_t SplitPoint(const std::string& Reply);
