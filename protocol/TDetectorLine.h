// The line to one detector: command exchange, identification, capability
// check, reading and writing the loop and tamper modes, and the connect
// sequence. It owns the connection state; it opens the port it is given by
// the name it is told, asks the firmware rules it is given, logs through its
// host and measures time with its clock. It shows nothing: what a connect
// came to is its outcome, worded by whoever shows it.
//
// Everything runs on the caller's thread. Waits pump the host's events, so a
// window's clicks can arrive inside a wait; the caller keeps them from
// starting a second exchange (the main window's TConnectController).
#pragma once

#include "protocol/ReplyText.h"
#include "protocol/TClock.h"
#include "protocol/TConnectOutcome.h"
#include "protocol/TContactMode.h"
#include "protocol/TDetectorIdentity.h"
#include "protocol/TLineHost.h"
#include "protocol/TReplyBuffer.h"
#include "protocol/TSetting.h"
#include "serial/TPort.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::uint32_t ReplyTimeout = 5000; // ms, every wait
inline constexpr std::uint32_t PollSpacing = 100;   // ms between polls
inline constexpr std::uint32_t PauseSlice = 50;     // ms, events pumped before each
inline constexpr int VersionAttempts = 5;
// After a wait that ended without its reply, the next command first lets the
// line settle: it waits until SettleTime has passed since that wait ended and
// the line has then been quiet for SettleQuiet, at most SettleLimit in all.
// A reply up to a second late is then taken in and dropped there, and never
// passes for the next command's reply. Waits that got their reply add
// nothing, and neither does sending the same command again: a late reply to
// it is as good a reply to the repeat (what came meanwhile is kept for the
// repeat's wait), and the line settles before the next other command.
inline constexpr std::uint32_t SettleTime = 1200;  // ms
inline constexpr std::uint32_t SettleQuiet = 200;  // ms
inline constexpr std::uint32_t SettleLimit = 3000; // ms
// Most bytes one wait keeps (the latest); the log says how many more came.
inline constexpr std::size_t ReplyKeepLimit = 64 * 1024;
inline constexpr std::uint32_t PortBaudRate = 19200;

class TFilter;

// Told of each mode read: the setting, the mode its reply named outright
// (StatedMode; empty when it named none) and the reply itself.
using TModeReadHook = std::function<void(TSetting Setting, std::optional<TContactMode> Stated,
                                         const std::string& Reply)>;

// What the connect sequence tells its caller as it goes: the capabilities
// are known (the firmware checked against the rules), a mode was read.
struct TConnectHooks {
    std::function<void()> Checked;
    TModeReadHook ModeRead;
};

class TDetectorLine {
public:
    // `Port` is the line to the detector (TCOMPort for the system's serial
    // port), `Rules` the firmware rules its capabilities come from.
    TDetectorLine(TLineHost& Host, TClock& Clock, TPort& Port, const TFilter& Rules,
                  bool AdminMode);
    // Releases the port if one is still open.
    ~TDetectorLine();
    TDetectorLine(const TDetectorLine&) = delete;
    TDetectorLine& operator=(const TDetectorLine&) = delete;

    // Opens `PortName`, identifies the detector, checks its firmware and
    // reads its modes; the port stays open only when all of it went well
    // (Connected()).
    TConnectOutcome Connect(const std::string& PortName, const TConnectHooks& Hooks = {});
    // Closes the port and forgets the modes.
    void Disconnect();

    // Command exchange. A reply never holds an echo of the command.
    bool SendCommand(const std::string& Command);
    bool WaitReply(std::string& Reply, std::uint32_t Timeout);
    // A wait of a caller's own: how long, how often it polls, and how long
    // in all once anything has come (a reply on its way is not cut short).
    struct TWait {
        std::uint32_t Timeout = ReplyTimeout;
        std::uint32_t Poll = PollSpacing;
        std::uint32_t OnceHeard = 0;
    };
    bool WaitReply(std::string& Reply, TReplyKind Kind, const TWait& Wait);
    // Whether the last wait heard anything at all.
    bool LastWaitHeard() const { return FLastWaitHeard; }
    // Takes in what is on the line now (shown in the log) and counts the
    // line settled: the next command goes out at once. For a caller that
    // tells a late reply by what it says (the series).
    void Drain();
    void Pause(std::uint32_t Milliseconds);

    // Identification, capability check, settings.
    // Identification with up to `Attempts` "+v" commands (the connect
    // sequence makes VersionAttempts; a port scan makes one), each waiting
    // `Timeout` for its reply.
    TIdentifyResult ReadVersion(int Attempts = VersionAttempts,
                                std::uint32_t Timeout = ReplyTimeout);
    // Takes `Reply` as the answer to "+v": VersionReply() becomes it, and
    // when it names a model served in this mode, the firmware string is
    // cleaned from it (Identified).
    TIdentifyResult TakeVersion(const std::string& Reply);
    // Checks the firmware against the rules: what it allows in this mode
    // (Identity()), and whether it is served at all.
    bool CheckFirmware();
    // Reads the modes the firmware allows, the loop first; true when at
    // least one read was answered. `ModeRead` hears each one answered.
    bool ReadSettings(const TModeReadHook& ModeRead = {});
    // Writes `Mode` to the setting ("+ms=01") and waits for "OK". On
    // success the detector is known to hold it, otherwise its mode is not
    // known.
    bool WriteMode(TSetting Setting, TContactMode Mode);

    // Opens `PortName` at PortBaudRate (closing the one open before).
    bool OpenPort(const std::string& PortName);
    bool ClosePort();

    bool AdminMode() const { return FAdminMode; }
    bool Connected() const { return FConnected; }
    const std::string& Firmware() const { return FFIrmware; }
    // The last reply to "+v" (UTF-8), empty when the last ReadVersion got
    // none: tells a silent line from a device that is not served.
    const std::string& VersionReply() const { return FVersionReply; }
    // The firmware and what the rules allow it, as the last CheckFirmware
    // found.
    TDetectorIdentity Identity() const { return {FFIrmware, FAllowed, FAdminMode}; }
    // Whether the firmware allows the setting in this mode.
    bool Allowed(TSetting Setting) const { return FAllowed[Setting]; }
    bool PortOpen() const { return FPort.IsOpen(); }
    // True when, since the port was last opened, a read found the device
    // gone or a command could not be written to it.
    bool PortGone() const { return FPortGone; }
    const TFilter& Rules() const { return FRules; }
    // The clock its waits and pauses measure time with.
    TClock& Clock() const { return FClock; }
    // The mode the detector is known to hold: the one its last read named
    // outright (StatedMode), or the one last written to it. Empty where the
    // read or the write failed, or the reply named no mode.
    std::optional<TContactMode> Mode(TSetting Setting) const { return FModes[Setting]; }
    TStatedModes Modes() const { return FModes; }
    // True when a read of the last ReadSettings heard nothing at all (or
    // could not be sent): the detector may have gone during it.
    bool ReadSilent() const { return FReadSilent; }
    // True once the host says to stop (the window closed, Ctrl+C): waits
    // end at once and no command is sent any more.
    bool Stopped() { return FHost.Terminated(); }
    // Why the last open failed, for the caller's own use.
    const TCOMOpenError& LastOpenError() const { return FOpenError; }

private:
    bool AwaitReply(std::string& Reply, TReplyKind Kind, const TWait& Wait);
    void Settle(TReplyBuffer& Stale);
    void TakeStale(TReplyBuffer& Stale);
    void LogReceived(const TReplyBuffer& Received, bool Always);
    // Reads what is waiting on the port into `Part`; notes a port gone.
    void ReadPort(std::string& Part);

    TLineHost& FHost;
    TClock& FClock;
    TPort& FPort;
    const TFilter& FRules;
    const bool FAdminMode;
    bool FPortGone = false;
    bool FConnected = false;
    std::string FFIrmware;
    std::string FVersionReply;
    TPerSetting<bool> FAllowed;
    TStatedModes FModes;
    bool FReadSilent = false;
    TCOMOpenError FOpenError;
    // When the last wait that went without its reply ended; empty when the
    // line has settled since.
    std::optional<std::uint32_t> FUnsettledSince;
    // The command sent last, and whether its wait heard anything at all.
    std::string FLastCommand;
    bool FLastWaitHeard = false;
    // Which of how many commands sent for one answer the current wait is
    // (ReadVersion's attempts), as the host is told.
    int FWaitAttempt = 1;
    int FWaitAttempts = 1;
};
