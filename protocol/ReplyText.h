// Pure rules for what a detector sends back: completeness, model codes,
// firmware cleaning, modes, and how a text becomes log lines.
#pragma once

#include "protocol/TContactMode.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A reply is complete when it contains "OK" in any letter case.
bool ReplyHasOK(const std::string& Reply);

// What a wait takes for its reply: any text with "OK" in it, or a mode
// reply, which a lone "OK" does not complete while the wait goes on (a late
// or unasked "OK" names no mode), or an answer: any text with "OK" or an
// "ERROR" line (a refusal; the wait sees it in the text, ReplyHasError).
enum class TReplyKind { Any, Mode, Answer };

// What has come so far in one wait, followed piece by piece as it is read.
struct TReplyProgress {
    bool HasOK = false;  // "OK" (any case), also one cut between two pieces
    bool Named = false;  // something besides "OK", CR, LF and blanks came
    bool HalfOK = false; // the last byte is an "O" that a "K" may follow
    char Last = 0;       // the last byte so far (0: none yet)
};

// The progress after `Part` has come as well.
TReplyProgress FollowReply(TReplyProgress Progress, std::string_view Part);

// Whether what has come completes a reply of `Kind`: at once when it holds
// "OK" and, for a mode reply, more than "OK"; when the wait is over
// (`WaitOver`), a lone "OK" stands as a mode reply too.
bool ReplyComplete(const TReplyProgress& Progress, TReplyKind Kind, bool WaitOver);

// `Reply` without an echo of `Command` at its start (the command, then a CR
// and a LF if they follow; CRs, LFs and zero bytes, or the blanks they are
// read as, may come before it): many adapters and detectors echo what they
// are sent, and the echo is no part of the answer.
std::string StripEcho(const std::string& Reply, const std::string& Command);

// The first reply in `Text`: up to and including its first "OK" (any
// case) that ends it, or all of it when it holds none. An "OK" with a
// letter, digit or dot on both sides is inside the text ("TQH3.0OK01.007"
// is one reply, cleaned as a plain set cleans it). A read that took in two
// replies at once (a late one and the next) gives the first.
std::string FirstReply(const std::string& Text);

// True when `Text` has the shape of a firmware as the rules build them: a
// model code (a capital letter, then capitals and digits), a dot, digits, a
// dot, digits ("TQH3.001.007", "ABC1.002.003"). Noise on a line ("zz",
// "00", "ERROR") has not.
bool FirmwareShaped(const std::string& Text);

// True when the reply holds "ERROR" ended by a line break: a detector's
// refusal, which comes with no "OK".
bool ReplyHasError(const std::string& Reply);

// True when the reply holds a model code served in the given mode.
bool RecognizeModel(const std::string& Reply, bool AdminMode);

// The firmware string of a version reply: every "OK" (any case), CR and LF
// removed, then characters of code 32 or below trimmed from both ends.
std::string CleanFirmware(const std::string& Reply);

// How much of a detector's own text (its firmware, a reply naming no served
// model) a record or a printed line keeps: a detector that sends pages of it
// fills neither.
inline constexpr std::size_t ShownReplyLimit = 64;

// The longest start of `Text` of at most ShownReplyLimit bytes that ends on
// a whole character: a cut firmware never ends in half a character.
std::string ShortReply(const std::string& Text);

// The mode a "+ms"/"+mt" reply names outright: apart from its "OK" lines,
// the reply is one line that is exactly "00" (normally open) or "01"
// (normally closed), blanks and NULs aside, its "OK" perhaps on that line
// after it. Empty for anything else ("ERROR OK", a bare "OK", "0", "02",
// "0\r\n0", "0OK0", "ok00", noise): such a reply names no mode, and
// confirms nothing.
std::optional<TContactMode> StatedMode(const std::string& Reply);

// The messages AddLog appends for `Text`: one untouched message when there is
// no CR; otherwise the lines (at CR, LF, CR LF) trimmed, empty ones skipped.
std::vector<std::string> LogMessages(const std::string& Text);

// Characters of code 32 or below removed from both ends.
std::string TrimControl(const std::string& Text);

// True when `Arg` (lower-cased) contains the administrator word.
bool IsAdminArgument(const std::string& Arg, const std::string& Word);
