#include "protocol/TDetectorLine.h"

#include "protocol/ReplyText.h"
#include "rules/FilterUnit.h"
#include "text/TextCodec.h"

#include <algorithm>
#include <string>

namespace {

// Stale input drained before a command: at most this many reads.
constexpr int MaxDrainReads = 32;

} // namespace

TDetectorLine::TDetectorLine(TLineHost& Host, TClock& Clock, TPort& Port, const TFilter& Rules,
                             bool AdminMode)
    : FHost(Host), FClock(Clock), FPort(Port), FRules(Rules), FAdminMode(AdminMode) {}

TDetectorLine::~TDetectorLine() {
    FPort.Close();
}

// ---- command exchange -----------------------------------------------------

bool TDetectorLine::SendCommand(const std::string& Command) {
    // Once told to stop, nothing more goes to the detector.
    if (FHost.Terminated()) {
        return false;
    }
    // The same command again after its wait went without a reply: a late
    // reply to the first is a reply to this one too, and is left on the line
    // for its wait. The line settles before the next other command.
    const bool Repeat = FUnsettledSince && Command == FLastCommand;
    if (!Repeat) {
        // A reply belongs to the command just sent: whatever arrived before
        // it is shown in the log and dropped, so it cannot pass for this
        // reply.
        TReplyBuffer Stale(ReplyKeepLimit);
        if (FUnsettledSince) {
            Settle(Stale);
        }
        TakeStale(Stale);
        LogReceived(Stale, false);
    }
    FLastCommand = Command;

    const std::string Wire = Utf8ToAnsi(Command) + "\r";
    const std::size_t Written = FPort.Write(Wire);
    FHost.AddLog("<< " + Command);
    FPortGone = FPortGone || Written == 0;
    return Written != 0;
}

void TDetectorLine::ReadPort(std::string& Part) {
    if (FPort.Read(Part) == TCOMReadStatus::Gone) {
        FPortGone = true;
    }
}

void TDetectorLine::TakeStale(TReplyBuffer& Stale) {
    for (int I = 0; I < MaxDrainReads; ++I) {
        std::string Part;
        ReadPort(Part);
        if (Part.empty()) {
            break;
        }
        Stale.Append(Part);
    }
}

void TDetectorLine::Drain() {
    TReplyBuffer Stale(ReplyKeepLimit);
    TakeStale(Stale);
    LogReceived(Stale, false);
    FUnsettledSince.reset();
}

// The line after a wait that went without its reply: polled as a wait polls,
// until SettleTime has passed since that wait and SettleQuiet since the last
// byte, or SettleLimit in all. A user who comes back later waits for nothing.
void TDetectorLine::Settle(TReplyBuffer& Stale) {
    const std::uint32_t Since = *FUnsettledSince;
    FUnsettledSince.reset();
    std::uint32_t Heard = Since;
    while (!FHost.Terminated()) {
        std::string Part;
        ReadPort(Part);
        const std::uint32_t Now = FClock.GetTickCount();
        if (!Part.empty()) {
            Stale.Append(Part);
            Heard = Now;
        }
        const std::uint32_t Spent = Now - Since;
        if (Spent >= SettleLimit ||
            (Spent >= SettleTime && static_cast<std::uint32_t>(Now - Heard) >= SettleQuiet)) {
            break;
        }
        Pause(PollSpacing);
    }
}

bool TDetectorLine::WaitReply(std::string& Reply, std::uint32_t Timeout) {
    return AwaitReply(Reply, TReplyKind::Any, {Timeout, PollSpacing, 0});
}

bool TDetectorLine::WaitReply(std::string& Reply, TReplyKind Kind, const TWait& Wait) {
    return AwaitReply(Reply, Kind, Wait);
}

bool TDetectorLine::AwaitReply(std::string& Reply, TReplyKind Kind, const TWait& Wait) {
    // The reply is everything received since the command went out: a reply
    // that arrives in several pieces is kept whole. Each poll takes what the
    // driver holds and then pauses, whatever came, so a line that never
    // stops sending costs no more than a quiet one.
    TReplyBuffer Received(ReplyKeepLimit);
    TReplyProgress Progress;
    bool Accepted = false;
    const std::uint32_t Start = FClock.GetTickCount();
    std::uint32_t Timeout = Wait.Timeout;
    while (static_cast<std::uint32_t>(FClock.GetTickCount() - Start) < Timeout) {
        if (FHost.Terminated()) {
            break;
        }
        FHost.ShowWait(FWaitAttempt, FWaitAttempts,
                       static_cast<std::uint32_t>(FClock.GetTickCount() - Start));
        std::string Part;
        ReadPort(Part);
        if (!Part.empty()) {
            // Every piece counts, also those a flood lets go from Received.
            Received.Append(Part);
            Progress = FollowReply(Progress, Part);
            Timeout = std::max(Timeout, Wait.OnceHeard);
            if (ReplyComplete(Progress, Kind, false) ||
                (Kind == TReplyKind::Answer && ReplyHasError(Received.Text()))) {
                Accepted = true;
                break;
            }
        }
        Pause(Wait.Poll);
    }
    // A lone "OK" with nothing after it for the rest of the wait stands as
    // the reply.
    if (!Accepted && ReplyComplete(Progress, Kind, true)) {
        Accepted = true;
    }
    if (!Accepted && !FHost.Terminated()) {
        FUnsettledSince = FClock.GetTickCount();
    }
    FLastWaitHeard = !Received.Empty() || Received.Dropped() > 0;
    if (Accepted || FWaitAttempt >= FWaitAttempts || FHost.Terminated()) {
        FHost.EndWait();
    }
    LogReceived(Received, true);
    if (Accepted) {
        Reply = AnsiToUtf8(StripEcho(Received.Text(), Utf8ToAnsi(FLastCommand)));
    }
    return Accepted;
}

// Shows what came in the log: how many bytes were let go, if any, then what
// was kept. `Always`: an entry even when nothing came (a wait's time-out).
void TDetectorLine::LogReceived(const TReplyBuffer& Received, bool Always) {
    if (Received.Dropped() > 0) {
        FHost.AddLog("Отброшено байт: " + std::to_string(Received.Dropped()));
    }
    if (Always || !Received.Empty()) {
        FHost.AddLog(AnsiToUtf8(Received.Text()));
    }
}

void TDetectorLine::Pause(std::uint32_t Milliseconds) {
    const std::uint32_t Start = FClock.GetTickCount();
    for (std::uint32_t Spent = 0; Spent < Milliseconds;
         Spent = static_cast<std::uint32_t>(FClock.GetTickCount() - Start)) {
        FHost.ProcessMessages();
        if (FHost.Terminated()) {
            return;
        }
        // A slice at most, and no more than is left: a pause shorter than a
        // slice (a series' poll) is as short as asked.
        FClock.Sleep(std::min(PauseSlice, Milliseconds - Spent));
    }
}

// ---- identification and capabilities -------------------------------------

TIdentifyResult TDetectorLine::ReadVersion(int Attempts, std::uint32_t Timeout) {
    std::string Reply;
    bool Answered = false;
    FVersionReply.clear();
    for (int Attempt = 0; Attempt < Attempts && !FHost.Terminated(); ++Attempt) {
        if (!SendCommand("+v")) {
            continue;
        }
        FWaitAttempt = Attempt + 1;
        FWaitAttempts = Attempts;
        if (WaitReply(Reply, Timeout)) {
            Answered = true;
            break;
        }
    }
    FWaitAttempt = FWaitAttempts = 1;
    FHost.EndWait();
    return Answered ? TakeVersion(Reply) : TIdentifyResult::NoAnswer;
}

TIdentifyResult TDetectorLine::TakeVersion(const std::string& Reply) {
    FVersionReply = Reply;
    if (!RecognizeModel(Reply, FAdminMode)) {
        return TIdentifyResult::ModelNotServed;
    }
    FFIrmware = CleanFirmware(Reply);
    return TIdentifyResult::Identified;
}

bool TDetectorLine::CheckFirmware() {
    for (const TSettingRow& R : SettingRows) {
        FAllowed[R.Setting] = (FRules.*R.Allows)(FFIrmware);
    }
    if (FAdminMode) {
        return FAllowed.Loop || FAllowed.Tamper;
    }
    // Normal mode serves only a firmware that allows the loop, and never
    // offers the tamper.
    FAllowed.Tamper = false;
    return FAllowed.Loop;
}

bool TDetectorLine::ReadSettings(const TModeReadHook& ModeRead) {
    // A mode reply names the mode ("00" or "01") before its "OK". A reply of
    // nothing but "OK" is a late or unasked one, and names no mode: the wait
    // goes on for the rest of its time and the reply is all that came in
    // it. Only when nothing more comes does the "OK" stand as the reply. Any
    // other reply is decided at once.
    bool Result = false;
    FModes = {};
    FReadSilent = false;
    for (const TSettingRow& R : SettingRows) {
        if (!FAllowed[R.Setting]) {
            continue;
        }
        std::string Reply;
        const bool Sent = SendCommand(R.Read);
        const bool Answered = Sent && AwaitReply(Reply, TReplyKind::Mode, {});
        FReadSilent = FReadSilent || !Sent || !FLastWaitHeard;
        if (!Answered) {
            continue;
        }
        FModes[R.Setting] = StatedMode(Reply);
        if (ModeRead) {
            ModeRead(R.Setting, FModes[R.Setting], Reply);
        }
        Result = true;
    }
    return Result;
}

bool TDetectorLine::WriteMode(TSetting Setting, TContactMode Mode) {
    std::string Reply;
    const bool Written = SendCommand(ModeCommand(Setting, Mode)) && WaitReply(Reply, ReplyTimeout);
    FModes[Setting] = Written ? std::optional(Mode) : std::nullopt;
    return Written;
}

// ---- connect and disconnect -----------------------------------------------

bool TDetectorLine::OpenPort(const std::string& PortName) {
    if (FPort.IsOpen()) {
        ClosePort();
    }
    FUnsettledSince.reset();
    FOpenError = {};
    FPortGone = false;
    return FPort.Open(PortName, PortBaudRate, FOpenError);
}

bool TDetectorLine::ClosePort() {
    const bool Closed = FPort.Close();
    if (Closed) {
        FUnsettledSince.reset();
    }
    FConnected = !Closed;
    return Closed;
}

TConnectOutcome TDetectorLine::Connect(const std::string& PortName, const TConnectHooks& Hooks) {
    FConnected = false;
    TConnectOutcome Outcome;
    if (!OpenPort(PortName)) {
        Outcome.Status = TConnectStatus::PortNotOpened;
        Outcome.OpenError = FOpenError;
        return Outcome;
    }
    const TIdentifyResult Identified = ReadVersion();
    if (Identified == TIdentifyResult::NoAnswer) {
        Outcome.Status = TConnectStatus::NoAnswer;
    } else if (Identified == TIdentifyResult::ModelNotServed) {
        Outcome.Status = TConnectStatus::ModelNotServed;
    } else {
        const bool Served = CheckFirmware();
        if (Hooks.Checked) {
            Hooks.Checked();
        }
        if (!Served) {
            Outcome.Status = TConnectStatus::FirmwareNotServed;
        } else if (!ReadSettings(Hooks.ModeRead)) {
            Outcome.Status = TConnectStatus::SettingsNotRead;
        }
    }
    Outcome.Reply = FVersionReply;
    if (Outcome.Connected()) {
        FConnected = true;
    } else {
        ClosePort();
    }
    return Outcome;
}

void TDetectorLine::Disconnect() {
    ClosePort();
    FModes = {};
}
