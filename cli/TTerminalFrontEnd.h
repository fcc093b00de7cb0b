// A detector line's host on a terminal: the log goes to stderr (when asked
// for), and so do errors. When asked to, a long wait is shown on one status
// line of the terminal, rewritten in place ("Жду ответа прибора на COM3… попытка 2 из 5") and
// erased when the wait ends or anything else is printed.
#pragma once

#include "cli/InterruptSignals.h"
#include "protocol/TLineHost.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

// How long a wait goes on before the status line shows it: a detector that
// answers shows nothing.
inline constexpr std::uint32_t StatusLineDelay = 1000; // ms

class TTerminalFrontEnd : public TLineHost {
public:
    TTerminalFrontEnd(std::string Port, bool Verbose, std::ostream& Err);
    // Erases the status line if one is shown.
    ~TTerminalFrontEnd() override;
    TTerminalFrontEnd(const TTerminalFrontEnd&) = delete;
    TTerminalFrontEnd& operator=(const TTerminalFrontEnd&) = delete;

    // Shows long waits on a status line of the stream. `Columns` tells the
    // width of the terminal the stream goes to, asked at each poll of a
    // wait: a new width redraws the line to fit. 0 when it is no terminal,
    // and then nothing is shown.
    void ShowWaitsOn(std::function<int()> Columns) { FColumns = std::move(Columns); }

    void AddLog(const std::string& Text) override;
    void ProcessMessages() override {}
    // A caught signal (Interrupted) ends every wait.
    bool Terminated() override { return Interrupted(); }
    void ShowWait(int Attempt, int Attempts, std::uint32_t Waited) override;
    void EndWait() override { ClearStatus(); }

    // An error and its details, each on a line of its own.
    void ShowError(const std::string& Text, const std::string& Detail);

private:
    void ClearStatus();

    std::string FPort;
    bool FVerbose;
    std::ostream& FErr;
    std::function<int()> FColumns;
    // The status line as drawn, its width in terminal columns (0: none
    // shown), and the terminal's width it was drawn for.
    std::string FStatus;
    std::size_t FStatusWidth = 0;
    int FStatusColumns = 0;
};
