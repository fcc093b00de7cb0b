#include "protocol/TConnectController.h"

#include "protocol/ConnectOutcomeText.h"

#include <algorithm>

// Marks an operation as running for as long as it lives.
class TConnectController::TBusy {
public:
    explicit TBusy(TConnectController& Controller) : FController(Controller) {
        ++FController.FDepth;
    }
    ~TBusy() { --FController.FDepth; }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    TConnectController& FController;
};

TConnectController::TConnectController(TConnectView& View, TDetectorLine& Line)
    : FView(View), FLine(Line) {}

void TConnectController::ConnectButtonClick() {
    if (Busy()) {
        Defer(TPendingKind::ConnectButton, 0);
        return;
    }
    {
        TBusy Guard(*this);
        if (FLine.Connected()) {
            DoDisconnect();
        } else {
            DoConnect();
        }
    }
    RunPending();
}

void TConnectController::Connect() {
    if (Busy()) {
        return;
    }
    {
        TBusy Guard(*this);
        DoConnect();
    }
    RunPending();
}

void TConnectController::Disconnect() {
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

void TConnectController::SCRadioClick(int Tag) {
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

void TConnectController::TamperSCClick(int Tag) {
    if (!FLine.TamperAllowed()) {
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
void TConnectController::Defer(TPendingKind Kind, int Tag) {
    FPending.erase(std::remove_if(FPending.begin(), FPending.end(),
                                  [Kind](const TPending& P) { return P.Kind == Kind; }),
                   FPending.end());
    FPending.push_back({Kind, Tag});
}

void TConnectController::RunPending() {
    while (!FPending.empty() && !FLine.Stopped()) {
        const TPending Next = FPending.front();
        FPending.erase(FPending.begin());
        TBusy Guard(*this);
        switch (Next.Kind) {
        case TPendingKind::ConnectButton:
            if (FLine.Connected()) {
                DoDisconnect();
            } else {
                DoConnect();
            }
            break;
        case TPendingKind::Disconnect:
            if (FLine.Connected()) {
                DoDisconnect();
            }
            break;
        // A mode the detector already holds is not written again; either way
        // the buttons end on the chosen mode.
        case TPendingKind::Loop:
            if (FLine.Connected() && FLine.LoopAllowed()) {
                if (FLine.LoopMode() != Next.Tag) {
                    DoLoopWrite(Next.Tag);
                }
                FView.ShowLoopMode(Next.Tag);
            }
            break;
        case TPendingKind::Tamper:
            if (FLine.Connected() && FLine.TamperAllowed()) {
                if (FLine.TamperMode() != Next.Tag) {
                    DoTamperWrite(Next.Tag);
                }
                FView.ShowTamperMode(Next.Tag);
            }
            break;
        }
    }
    FPending.clear();
}

void TConnectController::Fail(const std::string& Text, const std::string& Detail) {
    if (!FLine.Stopped()) {
        FView.ShowError(Text, Detail);
    }
}

void TConnectController::DoLoopWrite(int Tag) {
    if (!FLine.WriteLoop(Tag)) {
        Fail("Ошибка записи в прибор.");
    }
}

void TConnectController::DoTamperWrite(int Tag) {
    if (!FLine.WriteTamper(Tag)) {
        Fail("Ошибка записи в прибор.");
    }
}

// The groups as the capability check left them: in administrator mode a
// served firmware enables what it allows and an unserved one touches
// nothing; in normal mode the tamper group stays locked.
void TConnectController::ShowCapabilities() {
    if (FLine.AdminMode()) {
        if (FLine.LoopAllowed() || FLine.TamperAllowed()) {
            FView.LockLoopControls(!FLine.LoopAllowed());
            FView.LockTamperControls(!FLine.TamperAllowed());
        }
        return;
    }
    FView.LockTamperControls(true);
    FView.LockLoopControls(!FLine.LoopAllowed());
}

void TConnectController::DoConnect() {
    FView.LockPortControls(true);

    // Whatever happens below, the port controls end in the layout that
    // matches the outcome.
    struct TFinish {
        TConnectController& C;
        ~TFinish() {
            if (C.FLine.Connected()) {
                C.FView.ShowConnected();
            } else {
                C.FView.LockPortControls(false);
            }
        }
    } Finish{*this};

    const std::string PortName = FView.SelectedPort();
    TConnectHooks Hooks;
    Hooks.Checked = [this] { ShowCapabilities(); };
    Hooks.ModeRead = [this](bool Tamper, int Tag) {
        if (Tamper) {
            FView.ShowTamperMode(Tag);
        } else {
            FView.ShowLoopMode(Tag);
        }
    };
    const TConnectOutcome Outcome = FLine.Connect(PortName, Hooks);
    if (Outcome.Status == TConnectStatus::SettingsNotRead) {
        // The groups the capability check enabled would offer settings of a
        // detector that is no longer connected.
        FView.LockSettingControls(true);
    }
    if (!Outcome.Connected()) {
        const TOutcomeText Text = ConnectOutcomeText(Outcome, PortName);
        Fail(Text.Text, Text.Detail);
    }
}

void TConnectController::DoDisconnect() {
    FView.LockPortControls(true);
    FLine.Disconnect();
    FView.LockSettingControls(true);
    FView.LockPortControls(false);
}
