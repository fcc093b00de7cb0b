// A simulated detector on a pseudo-terminal. It answers like a real one:
//   "+v"      -> firmware, CR LF, "OK", CR LF
//   "+ms"     -> "01" or "00", CR LF, "OK", CR LF   (same for "+mt")
//   "+ms=XX"  -> stores XX, "OK", CR LF             (same for "+mt=XX")
//   anything else -> "ERROR", CR LF
// Commands end with CR (a LF is ignored). Fault modes make it misbehave the
// ways a broken device or cable does; the reply and its timing are
// DetectorReply's, played here in real time. With a swap list it stands for a box of
// detectors plugged onto the cable one after another. Used by the tests in-process and by the
// detector-sim program. POSIX only.
#pragma once

#include "sim/DetectorReply.h"
#include "sim/TDetectorSwaps.h"
#include "sim/TSimOptions.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TSimulatedDetector {
public:
    explicit TSimulatedDetector(TSimOptions Options = {});
    ~TSimulatedDetector();
    TSimulatedDetector(const TSimulatedDetector&) = delete;
    TSimulatedDetector& operator=(const TSimulatedDetector&) = delete;

    // Creates the pty and starts answering on a thread of its own.
    bool Start();
    // Stops answering and closes the pty.
    void Stop();
    // A fresh detector with `Options` on the same pty: the commands and
    // overlaps recorded are forgotten, bytes still in the line are dropped.
    // False when the detector is not running.
    bool Restart(TSimOptions Options);
    // Closes the detector's side at once, as a pulled cable does: the port's
    // reads then fail.
    void Unplug();

    // The path a port opens: a link of this detector's own to its pty
    // (e.g. /tmp/ds-sim-Ab12Cd/ttySIMAb12Cd -> /dev/pts/5), removed when
    // the detector stops or is unplugged. A program that goes on opening
    // the path after an unplug then finds nothing there, never the pty that
    // another test has been given the same number for meanwhile.
    std::string PortPath() const { return FPortPath; }
    // The pty itself (e.g. /dev/pts/5), for what must see the device's own
    // name.
    std::string PtyPath() const { return FPtyPath; }

    // Every command received so far, without its CR, in order.
    std::vector<std::string> Commands() const;
    // Waits up to `TimeoutMs` real milliseconds until `Count` commands arrived.
    bool WaitForCommands(std::size_t Count, unsigned TimeoutMs) const;
    // Commands that arrived while an earlier reply was still pending or
    // being sent: two exchanges interleaved on the wire.
    int Overlaps() const { return FOverlaps.load(); }

    int LoopMode() const { return FLoopMode.load(); }
    int TamperMode() const { return FTamperMode.load(); }
    void SetFault(TSimFault Fault);
    void SetDelay(unsigned DelayMs);

private:
    void Run();
    void Answer(const std::string& Command);
    // Sends the pieces of a reply, pausing before each as long as its time
    // is after the one before it (taking commands in meanwhile), so that a
    // piece sent late never closes the gap to the next; ends when stopped.
    void Play(const std::vector<TReplyPiece>& Pieces);
    void Send(const std::string& Bytes);
    // Reads what has arrived and records the commands it completes.
    void TakeInput();
    // Waits `Ms` milliseconds while taking commands in; false when stopped.
    bool Pause(unsigned Ms);

    TSimOptions FOptions;
    int FMaster = -1;
    int FSlaveKeep = -1; // keeps the pty alive between opens of the port
    std::string FPortPath;
    std::string FPtyPath;
    std::string FLinkFolder; // holds FPortPath, empty when none
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<int> FLoopMode;
    std::atomic<int> FTamperMode;
    std::atomic<int> FOverlaps{0};
    mutable std::mutex FMutex;
    mutable std::condition_variable FChanged;
    std::vector<std::string> FCommands;
    // Used by the thread only:
    std::string FInput;             // bytes of the command being received
    std::deque<std::string> FQueue; // commands received, not yet answered
    bool FReplying = false;         // a reply is pending or going out
    TDetectorSwaps FSwaps;
};
