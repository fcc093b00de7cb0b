// How a simulated detector behaves: its answers, its modes and the ways it
// misbehaves, and the "--name value" options that set them (the
// detector-sim program's options, and the words a test sends over the
// simulator's control line). Standard C++ only, so that a test built for
// any platform can describe the detector it wants.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class TSimFault {
    None,
    Silent,      // reads commands, never answers
    Split,       // each reply in two parts, SplitGapMs apart, the cut inside "OK"
    ByteByByte,  // each reply one byte every ByteGapMs
    Flood,       // answers "+v" with FloodBytes of garbage and no "OK"
    ZeroBytes,   // zero bytes before and inside each reply
    Garbage,     // garbage around each reply, "OK" inside it
    NoWrites,    // answers reads, stays silent on "+ms=" and "+mt="
    KeepsModes,  // acknowledges "+ms=" and "+mt=" with "OK" but keeps its modes
    Unsolicited, // sends an extra "OK" line after each reply
    OkFlood,     // answers "+ms" and "+mt" with FloodBytes of "OK" lines and no mode
    WriteError,  // answers a write it would take with "ERROR", keeps its modes
    WriteSilent, // never answers a write it would take, keeps its modes
    Late,        // every reply LateReplyMs after its command
    // Faults of a detector's history, which the box plays (TDetectorBox
    // keeps what each detector has received and answered):
    StrayByte,    // its reply number FaultReply comes with Stray before it
    LostReply,    // its "+v" number FaultReply goes unanswered
    LostAny,      // its reply number FaultReply (to any command) goes unanswered
    LostReadBack, // its first "+ms" after a write goes unanswered
};

// How late the Late fault answers.
inline constexpr unsigned LateReplyMs = 300;

struct TSimOptions {
    std::string Firmware = "TQH3.001.007";
    int LoopMode = 1; // 1 "01" normally closed, 0 "00" normally open
    int TamperMode = 1;
    unsigned DelayMs = 0; // before each reply
    TSimFault Fault = TSimFault::None;
    unsigned SplitGapMs = 150;
    unsigned ByteGapMs = 30;
    std::size_t FloodBytes = 1 << 20;
    // When not empty, the answer to "+ms" and "+mt" whatever the modes (a
    // detector that names no mode, or a wrong one).
    std::string ModeReply;
    // Detectors plugged in turn after the first, each "FIRMWARE", or
    // "FIRMWARE:LOOP" or "FIRMWARE:LOOP:TAMPER" with the modes nc or no (the
    // options' own where not given). Each answers SwapAfterVersions "+v"
    // commands and is pulled off at the next command; the cable is then
    // empty for SwapOffMs (when 0: for that one command), and then the next
    // detector of the list is there, fresh. After the last one the line
    // stays silent. Empty: one detector that stays.
    std::vector<std::string> SwapFirmwares;
    unsigned SwapAfterVersions = 2;
    unsigned SwapOffMs = 0;
};

// Applies one option ("--firmware", "--loop", "--tamper", "--delay",
// "--fault", "--mode-reply", "--swap", "--swap-after", "--swap-off") with its
// value. Empty on success, otherwise what is wrong.
std::string ApplySimOption(const std::string& Option, const std::string& Value,
                           TSimOptions& Options);

// The options that give `Options` (those ApplySimOption knows), as
// alternating names and values.
std::vector<std::string> SimOptionArguments(const TSimOptions& Options);

// Puts the detector of one swap list item ("TQH3.001.007:no:nc") into
// `Options`: its firmware, and the modes it names. False when the item is
// not of that form.
bool ApplySwapItem(const std::string& Item, TSimOptions& Options);

// The fault's option value ("none", "silent", ...).
std::string SimFaultName(TSimFault Fault);
