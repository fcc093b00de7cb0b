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
        Defer({TPendingKind::ConnectButton});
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
        Defer({TPendingKind::Disconnect});
        return;
    }
    {
        TBusy Guard(*this);
        DoDisconnect();
    }
    RunPending();
}

void TConnectController::ChooseMode(TSetting Setting, TContactMode Mode) {
    if (Setting == TSetting::Tamper && !FLine.Allowed(Setting)) {
        return;
    }
    if (Busy()) {
        Defer({TPendingKind::Mode, Setting, Mode});
        return;
    }
    {
        TBusy Guard(*this);
        DoWrite(Setting, Mode);
    }
    RunPending();
}

// A click that arrives inside a wait is kept, the latest of each kind (and
// of each setting), and carried out in order once the running operation has
// finished.
void TConnectController::Defer(const TPending& Pending) {
    FPending.erase(std::remove_if(FPending.begin(), FPending.end(),
                                  [&Pending](const TPending& P) {
                                      return P.Kind == Pending.Kind &&
                                             (P.Kind != TPendingKind::Mode ||
                                              P.Setting == Pending.Setting);
                                  }),
                   FPending.end());
    FPending.push_back(Pending);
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
        case TPendingKind::Mode:
            if (FLine.Connected() && FLine.Allowed(Next.Setting)) {
                if (FLine.Mode(Next.Setting) != Next.Mode) {
                    DoWrite(Next.Setting, Next.Mode);
                }
                FView.ShowMode(Next.Setting, Next.Mode);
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

void TConnectController::DoWrite(TSetting Setting, TContactMode Mode) {
    if (!FLine.WriteMode(Setting, Mode)) {
        Fail("Ошибка записи в прибор.");
    }
}

// The groups as the capability check left them: in administrator mode a
// served firmware enables what it allows and an unserved one touches
// nothing; in normal mode the tamper group stays locked.
void TConnectController::ShowCapabilities() {
    if (FLine.AdminMode()) {
        if (FLine.Allowed(TSetting::Loop) || FLine.Allowed(TSetting::Tamper)) {
            for (const TSettingRow& R : SettingRows) {
                FView.LockSettingGroup(R.Setting, !FLine.Allowed(R.Setting));
            }
        }
        return;
    }
    FView.LockSettingGroup(TSetting::Tamper, true);
    FView.LockSettingGroup(TSetting::Loop, !FLine.Allowed(TSetting::Loop));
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
    Hooks.ModeRead = [this](TSetting Setting, std::optional<TContactMode> Stated,
                            const std::string& Reply) {
        FView.ShowReadMode(Setting, Stated, Reply);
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
