// The signals that ask the command line to stop: SIGINT (Ctrl+C), SIGTERM,
// SIGHUP, and SIGPIPE when the reader of its output has gone (on Windows:
// Ctrl+C, Ctrl+Break and SIGTERM, and a write to a pipe whose reader has
// gone, see ReaderGoneSignal).
//
// Outside a TInterruptScope they end the program at once, as they do any
// program. While a scope lives (a port is open) they are caught instead:
// Interrupted() becomes true, so every wait ends and the port is
// closed, and afterwards EndIfInterrupted ends the program the way the
// signal would have. A signal that was ignored when the scope began (as
// nohup ignores SIGHUP) stays ignored.
#pragma once

class TInterruptScope {
public:
    TInterruptScope();
    // Gives the signals back what they did before.
    ~TInterruptScope();
    TInterruptScope(const TInterruptScope&) = delete;
    TInterruptScope& operator=(const TInterruptScope&) = delete;
};

// The first signal caught inside a scope; 0 when none was.
int CaughtSignal();

// When a signal was caught: flushes the output and ends the program as that
// signal ends it by default (a shell then sees 128 + its number). Otherwise
// returns at once. Call it when the port has been closed and the scope is
// gone.
void EndIfInterrupted();

// Forgets a caught SIGINT, for a command whose normal end is Ctrl+C (series
// setup): the program then ends with the command's own status. Any other
// caught signal is kept.
void ForgetInterrupt();

// For the platforms' handlers: notes the signal (the first one is kept) and
// ends every wait. Safe inside a signal handler.
void NoteInterrupt(int Number);

// True once a caught signal asked the command line to stop: every wait of
// its detector lines ends at once (TTerminalFrontEnd::Terminated).
bool Interrupted();
// Sets or clears that request without a signal (a test playing Ctrl+C).
void SetInterrupted(bool Value);

// What the output notes when the reader of a pipe has gone on a system that
// reports that as a failed write rather than a signal (Windows): POSIX's
// number of SIGPIPE, so that the program ends quietly, and with the status a
// shell shows for it on POSIX (128 + 13), once the port is closed.
inline constexpr int ReaderGoneSignal = 13;

// The platform's part (InterruptSignals_posix.cpp, _win32.cpp): which
// signals a scope catches (CaughtSignalCount of them, at most
// MaxCaughtSignals); catching the one at `Index` (false when it was ignored
// and stays so, or cannot be caught) and giving it back what it did before;
// and ending the program as signal `Number` ends it by default.
inline constexpr int MaxCaughtSignals = 4;
extern const int CaughtSignalCount;
bool CatchSignal(int Index);
void RestoreSignal(int Index);
[[noreturn]] void EndAsSignal(int Number);
