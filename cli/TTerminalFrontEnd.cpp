#include "TTerminalFrontEnd.h"

#include "ReplyText.h"
#include "TerminalText.h"
#include "TimeFuncs.h"

std::atomic<bool> TTerminalFrontEnd::Interrupted{false};

TTerminalFrontEnd::TTerminalFrontEnd(std::string Port, bool Verbose, std::ostream& Err)
    : FPort(std::move(Port)), FVerbose(Verbose), FErr(Err) {}

void TTerminalFrontEnd::AddLog(const std::string& Text) {
    if (!FVerbose) {
        return;
    }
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
    FErr << TerminalText(Text) << '\n';
    if (!Detail.empty()) {
        FErr << TerminalText(Detail) << '\n';
    }
    FErr.flush();
}
