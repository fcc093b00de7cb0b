#include "cli/TTerminalFrontEnd.h"

#include "cli/TerminalText.h"
#include "protocol/ReplyText.h"
#include "protocol/TimeFuncs.h"
#include "text/Utf8.h"

#include <algorithm>

namespace {

// Text for the status line: as TerminalText makes it, and without the tabs
// and line ends it keeps, which would move the cursor off the line.
std::string StatusText(const std::string& Text) {
    std::string Shown = TerminalText(Text);
    std::string Out;
    Out.reserve(Shown.size());
    for (const char C : Shown) {
        if (C == '\t' || C == '\n') {
            Out += "\xEF\xBF\xBD";
        } else {
            Out += C;
        }
    }
    return Out;
}

} // namespace

TTerminalFrontEnd::TTerminalFrontEnd(std::string Port, bool Verbose, std::ostream& Err)
    : FPort(std::move(Port)), FVerbose(Verbose), FErr(Err) {}

TTerminalFrontEnd::~TTerminalFrontEnd() {
    ClearStatus();
}

void TTerminalFrontEnd::ShowWait(int Attempt, int Attempts, std::uint32_t Waited) {
    if (!FColumns || (Attempt <= 1 && Waited < StatusLineDelay)) {
        return;
    }
    const int Columns = FColumns();
    if (Columns <= 1) {
        return;
    }
    const std::string Before = "Жду ответа прибора на ";
    std::string Port = StatusText(FPort);
    std::string After = "…";
    if (Attempts > 1) {
        After += " попытка " + std::to_string(Attempt) + " из " + std::to_string(Attempts);
    }
    // Kept off the last column, so that the terminal never wraps it onto a
    // second line the carriage return would not go back over; measured in
    // the columns the terminal gives each character (a wide one takes two).
    // A port name too long for it loses its beginning, so that the attempt
    // stays in view; on a terminal too narrow even for that the line is cut.
    const auto Room = static_cast<std::size_t>(Columns - 1);
    const std::size_t Fixed = DisplayColumns(Before) + DisplayColumns(After);
    if (Fixed + DisplayColumns(Port) > Room && Fixed + 2 <= Room) {
        Port = "…" + std::string(LastColumns(Port, Room - Fixed - 1));
    }
    std::string Text = Before + Port + After;
    if (DisplayColumns(Text) > Room) {
        Text = std::string(FirstColumns(Text, Room - 1)) + "…";
    }
    // A terminal that changed its width gets the line again, fitted to it.
    if (Text == FStatus && Columns == FStatusColumns) {
        return;
    }
    const std::size_t Width = DisplayColumns(Text);
    FErr << '\r' << Text;
    // Blanks over the rest of the line drawn before, but never past the
    // room: after the terminal was made narrower, more would wrap.
    const std::size_t Erase = std::min(FStatusWidth, Room);
    if (Width < Erase) {
        FErr << std::string(Erase - Width, ' ');
    }
    FErr.flush();
    FStatus = std::move(Text);
    FStatusWidth = Width;
    FStatusColumns = Columns;
}

void TTerminalFrontEnd::ClearStatus() {
    if (FStatusWidth == 0) {
        return;
    }
    // As wide as the line drawn, or as the terminal now is when narrower.
    std::size_t Erase = FStatusWidth;
    if (const int Columns = FColumns ? FColumns() : 0; Columns > 1) {
        Erase = std::min(Erase, static_cast<std::size_t>(Columns - 1));
    }
    FErr << '\r' << std::string(Erase, ' ') << '\r';
    FErr.flush();
    FStatus.clear();
    FStatusWidth = 0;
    FStatusColumns = 0;
}

void TTerminalFrontEnd::AddLog(const std::string& Text) {
    if (!FVerbose) {
        return;
    }
    ClearStatus();
    for (const std::string& Message : LogMessages(Text)) {
        FErr << GetTimeStamp() << ": " << TerminalText(Message) << '\n';
    }
    FErr.flush();
}

void TTerminalFrontEnd::ShowError(const std::string& Text, const std::string& Detail) {
    ClearStatus();
    FErr << TerminalText(Text) << '\n';
    if (!Detail.empty()) {
        FErr << TerminalText(Detail) << '\n';
    }
    FErr.flush();
}
