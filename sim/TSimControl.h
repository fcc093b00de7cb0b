// The simulated detector's control line: a second pseudo-terminal through
// which a test that cannot hold the detector in its own process (a Windows
// build under Wine, which sees both pseudo-terminals as COM ports) sets the
// detector up and asks what it received. One request a line (LF or CR ends
// it, so a program probing the port with a detector's command just gets an
// error back), one reply each:
//   reset [OPTION VALUE]...  -> "ok"  a fresh detector on the same port,
//                                     with detector-sim's options
//   fault MODE               -> "ok"  as detector-sim's --fault
//   delay MS                 -> "ok"  as detector-sim's --delay
//   commands                 -> "ok N", then the N commands received so far,
//                                     one a line
//   state                    -> "ok LOOP TAMPER OVERLAPS" (modes 1 or 0)
//   anything else            -> "error TEXT"
// POSIX only.
#pragma once

#include "sim/TSimulatedDetector.h"

#include <string>

class TSimControl {
public:
    explicit TSimControl(TSimulatedDetector& Detector) : FDetector(Detector) {}
    ~TSimControl();
    TSimControl(const TSimControl&) = delete;
    TSimControl& operator=(const TSimControl&) = delete;

    // Creates the control pseudo-terminal.
    bool Start();
    // The path the test's side opens (e.g. /dev/pts/6).
    const std::string& PortPath() const { return FPortPath; }
    // The descriptor to wait on for requests.
    int Descriptor() const { return FMaster; }
    // Reads what has arrived and answers every complete request.
    void TakeInput();

    // The reply to one request, without its line end.
    std::string Answer(const std::string& Request);

private:
    void Send(const std::string& Text);

    TSimulatedDetector& FDetector;
    int FMaster = -1;
    int FSlaveKeep = -1; // keeps the line up while the test's side is closed
    std::string FPortPath;
    std::string FInput;
};
