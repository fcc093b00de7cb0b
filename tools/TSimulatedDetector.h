// A simulated detector on a pseudo-terminal. It answers like a real one:
//   "+v"      -> firmware, CR LF, "OK", CR LF
//   "+ms"     -> "01" or "00", CR LF, "OK", CR LF   (same for "+mt")
//   "+ms=XX"  -> stores XX, "OK", CR LF             (same for "+mt=XX")
//   anything else -> "ERROR", CR LF
// Commands end with CR (a LF is ignored). Fault modes make it misbehave the
// ways a broken device or cable does. With a swap list it stands for a box of
// detectors plugged onto the cable one after another. Used by the tests in-process and by the
// detector-sim program. POSIX only.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

enum class TSimFault {
    None,
    Silent,      // reads commands, never answers
    Split,       // each reply in two parts, SplitGapMs apart, the cut inside "OK"
    ByteByByte,  // each reply one byte every ByteGapMs
    Flood,       // answers "+v" with FloodBytes of garbage and no "OK"
    ZeroBytes,   // zero bytes before and inside each reply
    Garbage,     // garbage around each reply, "OK" inside it
    NoWrites,    // answers reads, stays silent on "+ms=" and "+mt="
    Unsolicited, // sends an extra "OK" line after each reply
    OkFlood,     // answers "+ms" and "+mt" with FloodBytes of "OK" lines and no mode
};

struct TSimOptions {
    std::string Firmware = "TQH3.001.007";
    int LoopMode = 1; // 1 "01" normally closed, 0 "00" normally open
    int TamperMode = 1;
    unsigned DelayMs = 0; // before each reply
    TSimFault Fault = TSimFault::None;
    unsigned SplitGapMs = 150;
    unsigned ByteGapMs = 30;
    std::size_t FloodBytes = 1 << 20;
    // Detectors plugged in turn after the first: each one answers
    // SwapAfterVersions "+v" commands and is then pulled off, so the next
    // "+v" goes unanswered; the one after that finds the next detector of the
    // list, fresh (LoopMode and TamperMode again). After the last one the
    // line stays silent. Empty: one detector that stays.
    std::vector<std::string> SwapFirmwares;
    unsigned SwapAfterVersions = 2;
};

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
    // Closes the detector's side at once, as a pulled cable does: the port's
    // reads then fail.
    void Unplug();

    // The path a port opens (e.g. /dev/pts/5).
    std::string PortPath() const { return FPortPath; }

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
    // Counts a "+v" against the swap list; false when it goes unanswered
    // because the detector has just been pulled off.
    bool SwapOnVersion(const std::string& Command);
    void Send(const std::string& Bytes);
    // Reads what has arrived and records the commands it completes.
    void TakeInput();
    // Waits `Ms` milliseconds while taking commands in; false when stopped.
    bool Pause(unsigned Ms);

    TSimOptions FOptions;
    int FMaster = -1;
    int FSlaveKeep = -1; // keeps the pty alive between opens of the port
    std::string FPortPath;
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
    unsigned FVersionsAnswered = 0; // by the detector now plugged
    std::size_t FSwapNext = 0;      // the next detector of the swap list
    bool FEmpty = false;            // the last one has been pulled off
};
