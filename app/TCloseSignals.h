// SIGINT, SIGTERM and SIGHUP close the window as its close button does:
// every wait ends, and the program ends once the window's session has closed
// the port, its exclusive mode cleared and its line settings given back. A
// signal ignored when the program started (as nohup ignores SIGHUP) stays
// ignored. Windows sends a window program no such signals: there the object
// does nothing.
#pragma once

#include <memory>

class QSocketNotifier;
class QWidget;

class TCloseSignals {
public:
    // From now on the signals close `Window`. One object at a time.
    explicit TCloseSignals(QWidget& Window);
    // Gives the signals back what they did before.
    ~TCloseSignals();
    TCloseSignals(const TCloseSignals&) = delete;
    TCloseSignals& operator=(const TCloseSignals&) = delete;

private:
    std::unique_ptr<QSocketNotifier> FNotifier;
};
