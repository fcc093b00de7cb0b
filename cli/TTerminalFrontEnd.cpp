#include "cli/TTerminalFrontEnd.h"

#include "cli/TerminalText.h"
#include "protocol/ReplyText.h"
#include "protocol/TimeFuncs.h"

#include <algorithm>

std::atomic<bool> TTerminalFrontEnd::Interrupted{false};

namespace {

// Characters (code points) of valid UTF-8 text.
std::size_t Characters(const std::string& Text) {
    std::size_t Count = 0;
    for (const char C : Text) {
        Count += (static_cast<unsigned char>(C) & 0xc0) != 0x80 ? 1 : 0;
    }
    return Count;
}

// The first `Limit` characters of valid UTF-8 text.
std::string FirstCharacters(const std::string& Text, std::size_t Limit) {
    std::size_t Count = 0;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        if ((static_cast<unsigned char>(Text[I]) & 0xc0) != 0x80 && Count++ == Limit) {
            return Text.substr(0, I);
        }
    }
    return Text;
}

// The last `Count` characters of valid UTF-8 text.
std::string LastCharacters(const std::string& Text, std::size_t Count) {
    if (Count == 0) {
        return {};
    }
    std::size_t Seen = 0;
    for (std::size_t I = Text.size(); I-- > 0;) {
        if ((static_cast<unsigned char>(Text[I]) & 0xc0) != 0x80 && ++Seen == Count) {
            return Text.substr(I);
        }
    }
    return Text;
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
    std::string Port = TerminalText(FPort);
    std::string After = "…";
    if (Attempts > 1) {
        After += " попытка " + std::to_string(Attempt) + " из " + std::to_string(Attempts);
    }
    // Kept off the last column, so that the terminal never wraps it onto a
    // second line the carriage return would not go back over. A port name
    // too long for it loses its beginning, so that the attempt stays in
    // view; on a terminal too narrow even for that the line is cut.
    const auto Room = static_cast<std::size_t>(Columns - 1);
    const std::size_t Fixed = Characters(Before) + Characters(After);
    const std::size_t PortLength = Characters(Port);
    if (Fixed + PortLength > Room && Fixed + 2 <= Room) {
        const std::size_t Keep = Room - Fixed - 1;
        Port = "…" + LastCharacters(Port, Keep);
    }
    std::string Text = Before + Port + After;
    if (Characters(Text) > Room) {
        Text = FirstCharacters(Text, Room - 1) + "…";
    }
    if (Text == FStatus) {
        return;
    }
    const std::size_t Width = Characters(Text);
    FErr << '\r' << Text;
    if (Width < FStatusWidth) {
        FErr << std::string(FStatusWidth - Width, ' ');
    }
    FErr.flush();
    FStatus = std::move(Text);
    FStatusWidth = std::max(Width, FStatusWidth);
}

void TTerminalFrontEnd::ClearStatus() {
    if (FStatusWidth == 0) {
        return;
    }
    FErr << '\r' << std::string(FStatusWidth, ' ') << '\r';
    FErr.flush();
    FStatus.clear();
    FStatusWidth = 0;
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

void TTerminalFrontEnd::LockSettingControls(bool Lock) {
    FLoopEnabled = FTamperEnabled = !Lock;
    if (Lock) {
        FLoopShown.reset();
        FTamperShown.reset();
    }
}

void TTerminalFrontEnd::ShowError(const std::string& Text, const std::string& Detail) {
    ++FErrors;
    ClearStatus();
    FErr << TerminalText(Text) << '\n';
    if (!Detail.empty()) {
        FErr << TerminalText(Detail) << '\n';
    }
    FErr.flush();
}
