// The detector session's front end for a terminal: the log goes to stderr
// (when asked for), errors are kept and printed, modes are remembered.
#pragma once

#include "TFrontEnd.h"

#include <atomic>
#include <optional>
#include <ostream>
#include <string>

class TTerminalFrontEnd : public TFrontEnd {
public:
    TTerminalFrontEnd(std::string Port, bool Verbose, std::ostream& Err);

    void AddLog(const std::string& Text) override;
    void LockPortControls(bool) override {}
    void ShowConnected() override {}
    void LockLoopControls(bool Lock) override { FLoopEnabled = !Lock; }
    void LockTamperControls(bool Lock) override { FTamperEnabled = !Lock; }
    void LockSettingControls(bool Lock) override;
    void ShowLoopMode(int Tag) override { FLoopShown = Tag; }
    void ShowTamperMode(int Tag) override { FTamperShown = Tag; }
    std::string SelectedPort() override { return FPort; }
    void ShowError(const std::string& Text, const std::string& Detail) override;
    void ProcessMessages() override {}
    bool Terminated() override { return Interrupted.load(); }

    int Errors() const { return FErrors; }

    // Set from a signal handler (Ctrl+C): every wait ends at once.
    static std::atomic<bool> Interrupted;

private:
    std::string FPort;
    bool FVerbose;
    std::ostream& FErr;
    int FErrors = 0;
    bool FLoopEnabled = false;
    bool FTamperEnabled = false;
    std::optional<int> FLoopShown;
    std::optional<int> FTamperShown;
};
