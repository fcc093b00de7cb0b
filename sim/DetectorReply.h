// A simulated detector's reply to one command as timed pieces: what it
// sends and when, shaped by the fault of its TSimOptions. One model for
// every host that plays it: the pseudo-terminal's thread pauses between the
// pieces in real time, the line in memory queues them on the test's clock,
// the detector box sends them when it is stepped. Standard C++ only.
#pragma once

#include "sim/DetectorAnswer.h"
#include "sim/TSimOptions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a detector holds from one command to the next.
struct TDetectorState {
    TDetectorModes Modes;
    // When the last piece of the last reply it gave is due (ms of the
    // host's clock); a command that comes before then waits its turn, as a
    // detector answers one command after another. Not set: it owes nothing.
    std::optional<std::uint32_t> BusyUntil;
};

// Bytes a detector sends `AtMs` milliseconds after the command came.
struct TReplyPiece {
    std::uint32_t AtMs = 0;
    std::string Bytes;
    // Sent unasked after the reply proper (the Unsolicited fault): a
    // command that comes meanwhile does not meet a reply still going out.
    bool Unsolicited = false;
};

// How long after its reply the Unsolicited fault sends its "OK".
constexpr std::uint32_t UnsolicitedGapMs = 50;

// The reply of a detector in `State`, behaving as `Options` say, to
// `Command` (without its CR) that came at `Now` (ms of the host's clock,
// which may wrap): its pieces in the order they go out, none for a command
// it leaves unanswered. The answer itself is DetectorAnswer's; the fault
// shapes it:
//   Silent       no pieces
//   NoWrites     no pieces for "+ms=" and "+mt="
//   KeepsModes   writes acknowledged, the modes kept
//   WriteError   a write it would take answered "ERROR", the modes kept
//   WriteSilent  a write it would take unanswered, the modes kept
//   Late         every piece LateReplyMs later still
//   DelayMs      every piece that much later
//   Split        two pieces SplitGapMs apart, cut inside "OK"
//   ByteByByte   one piece a byte, ByteGapMs apart
//   Flood        "+v" answered with FloodBytes of text and no "OK"
//   OkFlood      "+ms" and "+mt" answered with FloodBytes of "OK" lines
//   ZeroBytes    zero bytes before and inside the reply
//   Garbage      garbage around the reply
//   Unsolicited  an extra "OK" line UnsolicitedGapMs after the reply
// Updates `State`: the modes a write sets, and when the reply is over. The
// swap list is the host's (TDetectorSwaps), not this function's, and so are
// the faults of a detector's history (StrayByte, LostReply, LostAny,
// LostReadBack), which the box plays.
std::vector<TReplyPiece> DetectorReply(const std::string& Command, TDetectorState& State,
                                       const TSimOptions& Options, std::uint32_t Now);

// Whether the last reply of a detector in `State` is still due at `Now`.
bool ReplyPending(const TDetectorState& State, std::uint32_t Now);
