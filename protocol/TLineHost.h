// What a detector line needs from whoever runs it (the window, the series
// window, the terminal): a log, word of a long wait, the user's events
// pumped inside a pause, and whether to stop. The line never sees a widget.
#pragma once

#include <cstdint>
#include <string>

class TLineHost {
public:
    virtual ~TLineHost() = default;

    // Appends entries for `Text` to the exchange log (split at line breaks).
    virtual void AddLog(const std::string& Text) = 0;

    // A wait for the detector's reply goes on: called at each poll with the
    // attempt (from 1) of `Attempts` commands sent for the same answer (1
    // for a single command) and the milliseconds this attempt has waited.
    // Between attempts the wait counts as still going on.
    virtual void ShowWait(int /*Attempt*/, int /*Attempts*/, std::uint32_t /*Waited*/) {}
    // The wait is over: its reply came, or the last attempt went without.
    virtual void EndWait() {}

    // Handles pending user events; called between the slices of every pause.
    virtual void ProcessMessages() = 0;
    // True once the user closed the window or pressed Ctrl+C: every wait
    // ends at once and nothing more is sent.
    virtual bool Terminated() = 0;
};
