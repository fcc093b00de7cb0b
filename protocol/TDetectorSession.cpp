#include "TDetectorSession.h"

#include "FilterUnit.h"
#include "OpenFailureText.h"
#include "ReplyText.h"
#include "TextCodec.h"

#include <algorithm>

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

// True when a reply to "+ms" or "+mt" holds a mode value.
bool NamesMode(const std::string& Reply) {
    return Reply.find("00") != std::string::npos || Reply.find("01") != std::string::npos;
}

} // namespace

TDetectorSession::TDetectorSession(TFrontEnd& FrontEnd, TClock& Clock, bool AdminMode)
    : FFrontEnd(FrontEnd), FClock(Clock), FAdminMode(AdminMode) {}

TDetectorSession::~TDetectorSession() {
    CloseCOMPort(FHPort);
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
    // A reply belongs to the command just sent: whatever arrived before it is
    // shown in the log and dropped, so it cannot pass for this reply.
    std::string Stale;
    for (int I = 0; I < MaxDrainReads; ++I) {
        std::string Part;
        ReadCOMString(FHPort, Part);
        if (Part.empty()) {
            break;
        }
        Stale += Part;
    }
    if (!Stale.empty()) {
        FFrontEnd.AddLog(AnsiToUtf8(Stale));
    }

    const std::string Wire = Utf8ToAnsi(Command) + "\r";
    const std::size_t Written = WriteCOMString(FHPort, Wire);
    FFrontEnd.AddLog("<< " + Command);
    return Written != 0;
}

bool TDetectorSession::WaitReply(std::string& Reply, std::uint32_t Timeout) {
    // The reply is everything received since the command went out: a reply
    // that arrives in several pieces is kept whole.
    std::string Received;
    bool Accepted = false;
    const std::uint32_t Start = FClock.GetTickCount();
    while (static_cast<std::uint32_t>(FClock.GetTickCount() - Start) < Timeout) {
        if (FFrontEnd.Terminated()) {
            break;
        }
        std::string Part;
        ReadCOMString(FHPort, Part);
        // "OK" may straddle two reads: look at the new bytes and the one before.
        const std::size_t From = Received.empty() ? 0 : Received.size() - 1;
        Received += Part;
        if (!Part.empty() && ReplyHasOK(Received.substr(From))) {
            Accepted = true;
            break;
        }
        Pause(PollSpacing);
    }
    const std::string Text = AnsiToUtf8(Received);
    FFrontEnd.AddLog(Text);
    if (Accepted) {
        Reply = Text;
    }
    return Accepted;
}

void TDetectorSession::Pause(std::uint32_t Milliseconds) {
    const std::uint32_t Start = FClock.GetTickCount();
    while (static_cast<std::uint32_t>(FClock.GetTickCount() - Start) < Milliseconds) {
        FFrontEnd.ProcessMessages();
        if (FFrontEnd.Terminated()) {
            return;
        }
        FClock.Sleep(PauseSlice);
    }
}

// ---- identification and capabilities -------------------------------------

bool TDetectorSession::ReadVersion(int Attempts) {
    std::string Reply;
    bool Answered = false;
    FVersionReply.clear();
    for (int Attempt = 0; Attempt < Attempts && !FFrontEnd.Terminated(); ++Attempt) {
        if (!SendCommand("+v")) {
            continue;
        }
        if (WaitReply(Reply, ReplyTimeout)) {
            Answered = true;
            break;
        }
    }
    if (Answered) {
        FVersionReply = Reply;
    }
    if (!Answered || !RecognizeModel(Reply, FAdminMode)) {
        return false;
    }
    FFIrmware = CleanFirmware(Reply);
    return true;
}

bool TDetectorSession::CheckFirmware() {
    FLoop = false;
    FTamper = false;
    FLoop = ::CheckLoop(FFIrmware);
    FTamper = ::CheckTamper(FFIrmware);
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
    // A mode reply names the mode ("00" or "01") before its "OK". An "OK"
    // alone is a late or unasked one, and taken as the reply it would show
    // normally closed whatever the detector holds: the wait goes on for the
    // rest of its time and the reply is all that came in it. Only when
    // nothing more comes does the "OK" stand as the reply.
    auto ReadMode = [this](const std::string& Command, std::string& Reply) {
        const std::uint32_t Start = FClock.GetTickCount();
        if (!SendCommand(Command) || !WaitReply(Reply, ReplyTimeout)) {
            return false;
        }
        std::string More;
        while (!NamesMode(Reply) && !FFrontEnd.Terminated()) {
            const std::uint32_t Spent = FClock.GetTickCount() - Start;
            if (Spent >= ReplyTimeout || !WaitReply(More, ReplyTimeout - Spent)) {
                break;
            }
            Reply += More;
        }
        return true;
    };

    bool Result = false;
    std::string Reply;
    FLoopMode.reset();
    FTamperMode.reset();
    if (FLoop && ReadMode("+ms", Reply)) {
        FLoopMode = ModeFromReply(Reply);
        FFrontEnd.ShowLoopMode(*FLoopMode);
        Result = true;
    }
    if (FTamper && ReadMode("+mt", Reply)) {
        FTamperMode = ModeFromReply(Reply);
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
    if (FHPort != NoCOMPort) {
        ClosePort();
    }
    FOpenError = {};
    return OpenCOMPort(FFrontEnd.SelectedPort(), PortBaudRate, FHPort, &FOpenError);
}

bool TDetectorSession::ClosePort() {
    const bool Closed = CloseCOMPort(FHPort);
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
