/*
 * Interprets the text a detector sends back: whether the reply is complete, where it ends, which
 * model, firmware or contact mode it states, and how it is split for the log. FollowReply and
 * ReplyComplete serve a reply still arriving: the caller carries the progress value from part to
 * part and asks whether to go on waiting. The other functions work on text already collected and
 * keep nothing between calls. Matching is on bytes, and letter case is ignored for "OK" but not
 * for model codes or "ERROR".
 */
#include "protocol/ReplyText.h"

#include "text/Utf8.h"

#include <array>
#include <cstdio>

namespace {

// Changes only a to z, so the result does not depend on the locale and bytes above 127 pass
// unchanged.
char UpperAscii(char C) {
    return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C;
}
char LowerAscii(char C) {
    return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
}
bool IsControlOrBlank(char C) {
    // The cast matters where char is signed: without it bytes above 127 would be negative, count
    // as control characters and be trimmed away.
    return static_cast<unsigned char>(C) <= 32;
}

// A row with Normal set must have Admin set too: the reply fuzz target checks that administrator
// mode accepts whatever normal mode accepts.
struct TModelCode {
    const char* Code;
    bool Normal;
    bool Admin;
};

// Tested in this order as case-sensitive substrings of the whole reply. For
// TKC3 and TKC4 the major version is part of the code.
constexpr std::array<TModelCode, 7> ModelCodes{{
    {"TNX3.", true, true},
    {"TPB3.", false, true},
    {"TKC3.001.", true, true},
    {"TKC4.004.", true, true},
    {"TQH3", true, true},
    {"TJF3", true, true},
    {"TZWE3", true, true},
}};

} // namespace

bool ReplyHasOK(const std::string& Reply) {
    for (std::size_t I = 0; I + 1 < Reply.size(); ++I) {
        if (UpperAscii(Reply[I]) == 'O' && UpperAscii(Reply[I + 1]) == 'K') {
            return true;
        }
    }
    return false;
}

// Progress must be the value returned for the previous part: an "O" ending one part and a "K"
// starting the next still make an "OK". Named turns true once something other than "OK", line ends
// and blanks has come, so "OK\r\n" leaves it false and "01\r\nOK" sets it.
TReplyProgress FollowReply(TReplyProgress Progress, std::string_view Part) {
    for (const char C : Part) {
        if (UpperAscii(Progress.Last) == 'O' && UpperAscii(C) == 'K') {
            Progress.HasOK = true;
        }
        Progress.Last = C;
        if (Progress.HalfOK) {
            Progress.HalfOK = false;
            if (C == 'K' || C == 'k') {
                continue;
            }
            // The "O" held back was not the start of an "OK", so it counts as content. The current
            // character is still examined below, as it may be an "O" itself.
            Progress.Named = true;
        }
        if (C == 'O' || C == 'o') {
            Progress.HalfOK = true;
        } else if (C != '\r' && C != '\n' && C != ' ') {
            Progress.Named = true;
        }
    }
    return Progress;
}

bool ReplyComplete(const TReplyProgress& Progress, TReplyKind Kind, bool WaitOver) {
    // A bare "OK" does not end a mode reply while the wait lasts, since the value may still follow
    // it. The end of the wait never stands in for a missing "OK".
    return Progress.HasOK && (Kind != TReplyKind::Mode || Progress.Named || WaitOver);
}

std::string StripEcho(const std::string& Reply, const std::string& Command) {
    // Line ends and zero bytes left on the line by the last exchange (read
    // as blanks) may come before the echo.
    std::size_t Start = 0;
    while (Start < Reply.size() && (Reply[Start] == '\r' || Reply[Start] == '\n' ||
                                    Reply[Start] == '\0' || Reply[Start] == ' ')) {
        ++Start;
    }
    // Without an echo the reply goes back whole, with the leading blanks skipped above still in
    // it.
    if (Command.empty() || Reply.compare(Start, Command.size(), Command) != 0) {
        return Reply;
    }
    std::size_t End = Start + Command.size();
    // At most one CR and one LF go with the echo: "\r\n+v\r\nTQH3" gives "TQH3".
    if (End < Reply.size() && Reply[End] == '\r') {
        ++End;
    }
    if (End < Reply.size() && Reply[End] == '\n') {
        ++End;
    }
    return Reply.substr(End);
}

namespace {

bool IsWordByte(char C) {
    return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '.';
}

} // namespace

std::string FirstReply(const std::string& Text) {
    for (std::size_t I = 0; I + 1 < Text.size(); ++I) {
        if (UpperAscii(Text[I]) != 'O' || UpperAscii(Text[I + 1]) != 'K') {
            continue;
        }
        // An "OK" with a letter, digit or dot on both sides is part of the
        // text (a firmware such as TQH3.0OK01.007), not the reply's end.
        const bool Inside =
            I > 0 && IsWordByte(Text[I - 1]) && I + 2 < Text.size() && IsWordByte(Text[I + 2]);
        if (!Inside) {
            return Text.substr(0, I + 2);
        }
    }
    return Text;
}

bool FirmwareShaped(const std::string& Text) {
    // A model code (a capital letter, then capitals and digits), a dot,
    // digits, a dot, digits: TQH3.001.007, TZWE3.002.010, ABC1.002.003.
    std::size_t I = 0;
    const std::size_t N = Text.size();
    auto Digits = [&] {
        const std::size_t From = I;
        while (I < N && Text[I] >= '0' && Text[I] <= '9') {
            ++I;
        }
        return I > From;
    };
    if (N == 0 || Text[0] < 'A' || Text[0] > 'Z') {
        return false;
    }
    while (I < N && ((Text[I] >= 'A' && Text[I] <= 'Z') || (Text[I] >= '0' && Text[I] <= '9'))) {
        ++I;
    }
    if (I >= N || Text[I++] != '.' || !Digits() || I >= N || Text[I++] != '.' || !Digits()) {
        return false;
    }
    // Anything left over fails, even a trailing blank or line end.
    return I == N;
}

bool ReplyHasError(const std::string& Reply) {
    for (std::size_t At = Reply.find("ERROR"); At != std::string::npos;
         At = Reply.find("ERROR", At + 1)) {
        const std::size_t End = At + 5;
        // "ERROR" counts only with a line end right after it; at the very end of the text it does
        // not count yet.
        if (End < Reply.size() && (Reply[End] == '\r' || Reply[End] == '\n')) {
            return true;
        }
    }
    return false;
}

bool RecognizeModel(const std::string& Reply, bool AdminMode) {
    for (const TModelCode& M : ModelCodes) {
        if ((AdminMode ? M.Admin : M.Normal) && Reply.find(M.Code) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string TrimControl(const std::string& Text) {
    std::size_t B = 0;
    std::size_t E = Text.size();
    while (B < E && IsControlOrBlank(Text[B])) {
        ++B;
    }
    while (E > B && IsControlOrBlank(Text[E - 1])) {
        --E;
    }
    return Text.substr(B, E - B);
}

std::string CleanFirmware(const std::string& Reply) {
    // One left-to-right pass removing "OK" in any case, as a replace-all does.
    std::string NoOK;
    // "OK" goes before the line breaks do, so an "O" and a "K" on separate lines are not joined
    // into one and removed. "TQH3.001.007\r\nOK\r\n" becomes "TQH3.001.007".
    NoOK.reserve(Reply.size());
    for (std::size_t I = 0; I < Reply.size(); ++I) {
        if (I + 1 < Reply.size() && UpperAscii(Reply[I]) == 'O' &&
            UpperAscii(Reply[I + 1]) == 'K') {
            ++I;
            continue;
        }
        NoOK += Reply[I];
    }
    std::string NoBreaks;
    NoBreaks.reserve(NoOK.size());
    for (char C : NoOK) {
        if (C != '\r' && C != '\n') {
            NoBreaks += C;
        }
    }
    return TrimControl(NoBreaks);
}

std::string ShortReply(const std::string& Text) {
    return std::string(CutToBytes(Text, ShownReplyLimit));
}

std::optional<TContactMode> StatedMode(const std::string& Reply) {
    // Line by line, blanks and NULs left out: "OK" lines are acknowledgements;
    // one other line, "00" or "01" (its own "OK" may follow on that line),
    // names the mode; anything else names none.
    std::optional<TContactMode> Mode;
    bool Other = false;
    auto TakeLine = [&](const std::string& Line) {
        if (Line.empty() || (Line.size() == 2 && ReplyHasOK(Line))) {
            return;
        }
        // The length test must come first: substr(2) throws on a one-character line.
        const bool WithOK = Line.size() == 4 && ReplyHasOK(Line.substr(2));
        const std::string Value = WithOK ? Line.substr(0, 2) : Line;
        // A second value makes the reply ambiguous even when it repeats the first.
        if (Mode || (Value != "00" && Value != "01")) {
            Other = true;
            return;
        }
        Mode = Value == "00" ? TContactMode::NormallyOpen : TContactMode::NormallyClosed;
    };
    std::string Line;
    for (const char C : Reply) {
        if (C == '\r' || C == '\n') {
            TakeLine(Line);
            Line.clear();
        } else if (C != ' ' && C != '\0') {
            Line += C;
        }
    }
    // The last line may have no line end; the empty lines that CR LF pairs produce are ignored by
    // TakeLine.
    TakeLine(Line);
    return Other ? std::nullopt : Mode;
}

std::vector<std::string> LogMessages(const std::string& Text) {
    // Text without a CR stays one message, untrimmed, even when it is empty or holds LFs. With a
    // CR the result can be empty, as for "\r\n".
    if (Text.find('\r') == std::string::npos) {
        return {Text};
    }
    std::vector<std::string> Messages;
    std::size_t Start = 0;
    const std::size_t N = Text.size();
    while (Start < N) {
        std::size_t End = Start;
        while (End < N && Text[End] != '\r' && Text[End] != '\n') {
            ++End;
        }
        std::string Line = TrimControl(Text.substr(Start, End - Start));
        if (!Line.empty()) {
            Messages.push_back(std::move(Line));
        }
        if (End < N && Text[End] == '\r' && End + 1 < N && Text[End + 1] == '\n') {
            ++End;
        }
        Start = End + 1;
    }
    return Messages;
}

bool IsAdminArgument(const std::string& Arg, const std::string& Word) {
    // An empty word would be found in every argument.
    if (Word.empty()) {
        return false;
    }
    std::string Lower;
    Lower.reserve(Arg.size());
    for (char C : Arg) {
        Lower += LowerAscii(C);
    }
    // Only the argument is lowered, so Word must be in lower case to match; it may stand anywhere
    // in the argument.
    return Lower.find(Word) != std::string::npos;
}
