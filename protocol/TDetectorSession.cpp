#include "protocol/TDetectorSession.h"

#include "protocol/OpenFailureText.h"
#include "protocol/ReplyText.h"
#include "rules/FilterUnit.h"
#include "text/TextCodec.h"

#include <algorithm>
#include <string>

// Marks an operation as running for as long as it lives.
class TDetectorSession::TBusy {
public:
    explicit TBusy(TDetectorSession& Session) : FSession(Session) { ++FSession.FDepth; }
    ~TBusy() { --FSession.FDepth; }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    TDetectorSession& FSession;
};

namespace {

// Stale input drained before a command: at most this many reads.
constexpr int MaxDrainReads = 32;

} // namespace

TDetectorSession::TDetectorSession(TFrontEnd& FrontEnd, TClock& Clock, TPort& Port,
                                   const TFilter& Rules, bool AdminMode)
    : FFrontEnd(FrontEnd), FClock(Clock), FPort(Port), FRules(Rules), FAdminMode(AdminMode) {}

TDetectorSession::~TDetectorSession() {
    FPort.Close();
}

// ---- user actions ---------------------------------------------------------

void TDetectorSession::ConnectButtonClick() {
    if (Busy()) {
        Defer(TPendingKind::ConnectButton, 0);
        return;
    }
    {
        TBusy Guard(*this);
        if (FConnected) {
            DoDisconnect();
        } else {
            DoConnect();
        }
    }
    RunPending();
}

void TDetectorSession::Connect() {
    if (Busy()) {
        return;
    }
    {
        TBusy Guard(*this);
        DoConnect();
    }
    RunPending();
}

void TDetectorSession::Disconnect() {
    if (Busy()) {
        Defer(TPendingKind::Disconnect, 0);
        return;
    }
    {
        TBusy Guard(*this);
        DoDisconnect();
    }
    RunPending();
}

void TDetectorSession::SCRadioClick(int Tag) {
    if (Busy()) {
        Defer(TPendingKind::Loop, Tag);
        return;
    }
    {
        TBusy Guard(*this);
        DoLoopWrite(Tag);
    }
    RunPending();
}

void TDetectorSession::TamperSCClick(int Tag) {
    if (!FTamper) {
        return;
    }
    if (Busy()) {
        Defer(TPendingKind::Tamper, Tag);
        return;
    }
    {
        TBusy Guard(*this);
        DoTamperWrite(Tag);
    }
    RunPending();
}

// A click that arrives inside a wait is kept, the latest of each kind, and
// carried out in order once the running operation has finished.
void TDetectorSession::Defer(TPendingKind Kind, int Tag) {
    FPending.erase(std::remove_if(FPending.begin(), FPending.end(),
                                  [Kind](const TPending& P) { return P.Kind == Kind; }),
                   FPending.end());
    FPending.push_back({Kind, Tag});
}

void TDetectorSession::RunPending() {
    while (!FPending.empty() && !FFrontEnd.Terminated()) {
        const TPending Next = FPending.front();
        FPending.erase(FPending.begin());
        TBusy Guard(*this);
        switch (Next.Kind) {
        case TPendingKind::ConnectButton:
            if (FConnected) {
                DoDisconnect();
            } else {
                DoConnect();
            }
            break;
        case TPendingKind::Disconnect:
            if (FConnected) {
                DoDisconnect();
            }
            break;
        // A mode the detector already holds is not written again; either way
        // the buttons end on the chosen mode.
        case TPendingKind::Loop:
            if (FConnected && FLoop) {
                if (FLoopMode != Next.Tag) {
                    DoLoopWrite(Next.Tag);
                }
                FFrontEnd.ShowLoopMode(Next.Tag);
            }
            break;
        case TPendingKind::Tamper:
            if (FConnected && FTamper) {
                if (FTamperMode != Next.Tag) {
                    DoTamperWrite(Next.Tag);
                }
                FFrontEnd.ShowTamperMode(Next.Tag);
            }
            break;
        }
    }
    FPending.clear();
}

void TDetectorSession::Fail(const std::string& Text, const std::string& Detail) {
    if (!FFrontEnd.Terminated()) {
        FFrontEnd.ShowError(Text, Detail);
    }
}

// ---- command exchange -----------------------------------------------------

bool TDetectorSession::SendCommand(const std::string& Command) {
    // Once told to stop, nothing more goes to the detector.
    if (FFrontEnd.Terminated()) {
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
    FFrontEnd.AddLog("<< " + Command);
    FPortGone = FPortGone || Written == 0;
    return Written != 0;
}

void TDetectorSession::ReadPort(std::string& Part) {
    if (FPort.Read(Part) == TCOMReadStatus::Gone) {
        FPortGone = true;
    }
}

void TDetectorSession::TakeStale(TReplyBuffer& Stale) {
    for (int I = 0; I < MaxDrainReads; ++I) {
        std::string Part;
        ReadPort(Part);
        if (Part.empty()) {
            break;
        }
        Stale.Append(Part);
    }
}

void TDetectorSession::Drain() {
    TReplyBuffer Stale(ReplyKeepLimit);
    TakeStale(Stale);
    LogReceived(Stale, false);
    FUnsettledSince.reset();
}

// The line after a wait that went without its reply: polled as a wait polls,
// until SettleTime has passed since that wait and SettleQuiet since the last
// byte, or SettleLimit in all. A user who comes back later waits for nothing.
void TDetectorSession::Settle(TReplyBuffer& Stale) {
    const std::uint32_t Since = *FUnsettledSince;
    FUnsettledSince.reset();
    std::uint32_t Heard = Since;
    while (!FFrontEnd.Terminated()) {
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

bool TDetectorSession::WaitReply(std::string& Reply, std::uint32_t Timeout) {
    return AwaitReply(Reply, TReplyKind::Any, {Timeout, PollSpacing, 0});
}

bool TDetectorSession::WaitReply(std::string& Reply, TReplyKind Kind, const TWait& Wait) {
    return AwaitReply(Reply, Kind, Wait);
}

bool TDetectorSession::AwaitReply(std::string& Reply, TReplyKind Kind, const TWait& Wait) {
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
        if (FFrontEnd.Terminated()) {
            break;
        }
        FFrontEnd.ShowWait(FWaitAttempt, FWaitAttempts,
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
    if (!Accepted && !FFrontEnd.Terminated()) {
        FUnsettledSince = FClock.GetTickCount();
    }
    FLastWaitHeard = !Received.Empty() || Received.Dropped() > 0;
    if (Accepted || FWaitAttempt >= FWaitAttempts || FFrontEnd.Terminated()) {
        FFrontEnd.EndWait();
    }
    LogReceived(Received, true);
    if (Accepted) {
        Reply = AnsiToUtf8(StripEcho(Received.Text(), Utf8ToAnsi(FLastCommand)));
    }
    return Accepted;
}

// Shows what came in the log: how many bytes were let go, if any, then what
// was kept. `Always`: an entry even when nothing came (a wait's time-out).
void TDetectorSession::LogReceived(const TReplyBuffer& Received, bool Always) {
    if (Received.Dropped() > 0) {
        FFrontEnd.AddLog("Отброшено байт: " + std::to_string(Received.Dropped()));
    }
    if (Always || !Received.Empty()) {
        FFrontEnd.AddLog(AnsiToUtf8(Received.Text()));
    }
}

void TDetectorSession::Pause(std::uint32_t Milliseconds) {
    const std::uint32_t Start = FClock.GetTickCount();
    for (std::uint32_t Spent = 0; Spent < Milliseconds;
         Spent = static_cast<std::uint32_t>(FClock.GetTickCount() - Start)) {
        FFrontEnd.ProcessMessages();
        if (FFrontEnd.Terminated()) {
            return;
        }
        // A slice at most, and no more than is left: a pause shorter than a
        // slice (a series' poll) is as short as asked.
        FClock.Sleep(std::min(PauseSlice, Milliseconds - Spent));
    }
}

// ---- identification and capabilities -------------------------------------

bool TDetectorSession::ReadVersion(int Attempts, std::uint32_t Timeout) {
    std::string Reply;
    bool Answered = false;
    FVersionReply.clear();
    for (int Attempt = 0; Attempt < Attempts && !FFrontEnd.Terminated(); ++Attempt) {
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
    FFrontEnd.EndWait();
    return Answered && TakeVersion(Reply);
}

bool TDetectorSession::TakeVersion(const std::string& Reply) {
    FVersionReply = Reply;
    if (!RecognizeModel(Reply, FAdminMode)) {
        return false;
    }
    FFIrmware = CleanFirmware(Reply);
    return true;
}

bool TDetectorSession::CheckFirmware() {
    FLoop = false;
    FTamper = false;
    FLoop = FRules.CheckLoop(FFIrmware);
    FTamper = FRules.CheckTamper(FFIrmware);
    if (FAdminMode) {
        const bool Served = FLoop || FTamper;
        if (Served) {
            FFrontEnd.LockLoopControls(!FLoop);
            FFrontEnd.LockTamperControls(!FTamper);
        }
        return Served;
    }
    FFrontEnd.LockTamperControls(true);
    FFrontEnd.LockLoopControls(!FLoop);
    FTamper = false;
    return FLoop;
}

bool TDetectorSession::ReadSettings() {
    // A mode reply names the mode ("00" or "01") before its "OK". A reply of
    // nothing but "OK" is a late or unasked one, and taken as the reply it
    // would show normally closed whatever the detector holds: the wait goes
    // on for the rest of its time and the reply is all that came in it. Only
    // when nothing more comes does the "OK" stand as the reply. Any other
    // reply is decided at once.
    auto ReadMode = [this](const std::string& Command, std::string& Reply) {
        const bool Sent = SendCommand(Command);
        const bool Answered = Sent && AwaitReply(Reply, TReplyKind::Mode, {});
        FReadSilent = FReadSilent || !Sent || !FLastWaitHeard;
        return Answered;
    };

    bool Result = false;
    std::string Reply;
    FLoopMode.reset();
    FTamperMode.reset();
    FLoopStated.reset();
    FTamperStated.reset();
    FReadSilent = false;
    if (FLoop && ReadMode("+ms", Reply)) {
        FLoopMode = ModeFromReply(Reply);
        FLoopStated = StatedMode(Reply);
        FFrontEnd.ShowLoopMode(*FLoopMode);
        Result = true;
    }
    if (FTamper && ReadMode("+mt", Reply)) {
        FTamperMode = ModeFromReply(Reply);
        FTamperStated = StatedMode(Reply);
        FFrontEnd.ShowTamperMode(*FTamperMode);
        Result = true;
    }
    return Result;
}

bool TDetectorSession::WriteMode(const std::string& Prefix, int Tag) {
    std::string Reply;
    return SendCommand(ModeCommand(Prefix, Tag)) && WaitReply(Reply, ReplyTimeout);
}

void TDetectorSession::DoLoopWrite(int Tag) {
    if (WriteMode("+ms=", Tag)) {
        FLoopMode = Tag;
    } else {
        FLoopMode.reset();
        Fail("Ошибка записи в прибор.");
    }
}

void TDetectorSession::DoTamperWrite(int Tag) {
    if (WriteMode("+mt=", Tag)) {
        FTamperMode = Tag;
    } else {
        FTamperMode.reset();
        Fail("Ошибка записи в прибор.");
    }
}

// ---- connect and disconnect -----------------------------------------------

bool TDetectorSession::OpenPort() {
    if (FPort.IsOpen()) {
        ClosePort();
    }
    FUnsettledSince.reset();
    FOpenError = {};
    FPortGone = false;
    return FPort.Open(FFrontEnd.SelectedPort(), PortBaudRate, FOpenError);
}

bool TDetectorSession::ClosePort() {
    const bool Closed = FPort.Close();
    if (Closed) {
        FUnsettledSince.reset();
    }
    FConnected = !Closed;
    return Closed;
}

void TDetectorSession::DoConnect() {
    FConnected = false;
    FFrontEnd.LockPortControls(true);

    // Whatever happens below, the port controls end in the layout that
    // matches the outcome.
    struct TFinish {
        TDetectorSession& S;
        ~TFinish() {
            if (S.FConnected) {
                S.FFrontEnd.ShowConnected();
            } else {
                S.FFrontEnd.LockPortControls(false);
            }
        }
    } Finish{*this};

    const std::string PortName = FFrontEnd.SelectedPort();
    if (!OpenPort()) {
        Fail("Не могу открыть порт " + PortName + ".", DescribeOpenFailure(FOpenError));
    } else if (!ReadVersion()) {
        ClosePort();
        Fail("Данная версия прибора не поддерживается.");
    } else if (!CheckFirmware()) {
        ClosePort();
        Fail("Данный прибор не поддерживается");
    } else if (!ReadSettings()) {
        ClosePort();
        // The groups the capability check enabled would offer settings of a
        // detector that is no longer connected.
        FFrontEnd.LockSettingControls(true);
        Fail("Ошибка при чтении настроек.");
    } else {
        FConnected = true;
    }
}

void TDetectorSession::DoDisconnect() {
    FFrontEnd.LockPortControls(true);
    ClosePort();
    FLoopMode.reset();
    FTamperMode.reset();
    FFrontEnd.LockSettingControls(true);
    FFrontEnd.LockPortControls(false);
}
