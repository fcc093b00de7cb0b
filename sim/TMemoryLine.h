// A serial line in memory with a simulated detector at its far end, on the
// test's clock: what the session would read from a port is there exactly
// when the clock says it has come, and nothing runs on its own, so a test on
// the fake clock never races. The detector is the simulator's own model
// (DetectorReply: the real protocol, misbehaving as its TSimOptions fault
// says), its pieces queued at their times; the line itself fails in the
// named ways of TLineFault. Standard C++ only: it runs in every build.
#pragma once

#include "protocol/TClock.h"
#include "serial/TPort.h"
#include "sim/DetectorReply.h"
#include "sim/TDetectorSwaps.h"
#include "sim/TSimOptions.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// How the line fails, whatever the detector does.
enum class TLineFault {
    None,
    OpenBusy,    // the open is refused: another program holds the port
    OpenMissing, // the open is refused: no such device
    OpenNoLine,  // opens, but takes no line settings (no serial port)
    WriteFails,  // every write reports 0 bytes written
    ReadGone,    // every read says the device is gone, writes fail
    CloseFails,  // the system refuses to close the port
    Echoes,      // the line sends every command back before its reply
};

class TMemoryLine : public TPort {
public:
    // A detector with `Options` at the far end: its replies, each fault of
    // TSimOptions and their times on the clock are DetectorReply's, its swap
    // list TDetectorSwaps'.
    TMemoryLine(TClock& Clock, TSimOptions Options = {});

    bool Open(const std::string& Name, std::uint32_t Baud, TCOMOpenError& Error) override;
    bool IsOpen() const override { return FOpen; }
    TCOMReadStatus Read(std::string& Text) override;
    std::size_t Write(const std::string& Bytes) override;
    bool Close() override;

    void SetLineFault(TLineFault Fault) { FLineFault = Fault; }
    // The next `Count` writes fail (report 0 bytes), the ones after succeed.
    void FailWrites(int Count) { FFailWrites = Count; }
    void SetFault(TSimFault Fault) { FOptions.Fault = Fault; }
    void SetDelay(unsigned DelayMs) { FOptions.DelayMs = DelayMs; }
    // The cable is pulled: what was on its way is lost, reads say gone and
    // writes fail until Plug.
    void Unplug();
    // A detector with `Options` is on the line again, fresh.
    void Plug(TSimOptions Options);
    // Bytes the detector sends now, unasked, or at `Time` of the clock.
    void Send(const std::string& Bytes);
    void SendAt(std::uint32_t Time, std::string Bytes) { Queue(Time, std::move(Bytes)); }
    // When set, a test answers each command itself (with SendAt) instead of
    // the detector; it is told the command and the time it came.
    std::function<void(const std::string& Command, std::uint32_t Now)> OnCommand;

    // The name and speed of the last open that succeeded.
    const std::string& OpenedName() const { return FOpenedName; }
    std::uint32_t OpenedBaud() const { return FOpenedBaud; }
    int Opens() const { return FOpens; }
    // Every command the detector received, without its CR, in order.
    const std::vector<std::string>& Commands() const { return FCommands; }
    // Commands that came while an earlier reply was still due.
    int Overlaps() const { return FOverlaps; }
    int LoopMode() const { return FModes.Loop; }
    int TamperMode() const { return FModes.Tamper; }
    // Bytes sent and not yet read.
    std::size_t Waiting() const;

    // Told "open", "close", "close refused", "write <command>" and
    // "write failed <command>" as they happen.
    std::function<void(const std::string&)> OnEvent;

private:
    struct TDue {
        std::uint32_t Time;
        std::string Bytes;
    };

    void Take(const std::string& Command, std::uint32_t Now);
    // Sends `Bytes` at `Time`, after whatever is due before it.
    void Queue(std::uint32_t Time, std::string Bytes);
    void Event(const std::string& Text) const;

    TClock& FClock;
    TSimOptions FOptions;
    TLineFault FLineFault = TLineFault::None;
    int FFailWrites = 0;
    TDetectorModes FModes;
    bool FOpen = false;
    bool FPlugged = true;
    std::string FOpenedName;
    std::uint32_t FOpenedBaud = 0;
    int FOpens = 0;
    std::string FInput; // bytes of a command not yet complete
    std::deque<TDue> FDue;
    std::optional<std::uint32_t> FBusyUntil; // when the last reply due has gone out
    std::vector<std::string> FCommands;
    int FOverlaps = 0;
    TDetectorSwaps FSwaps;
};
