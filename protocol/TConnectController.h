// The main window's connect button and radio buttons: the connect and
// disconnect sequences as the window shows them, and the writes of a chosen
// mode, on a detector line of its own. Only the main window uses it.
//
// The line's waits pump the window's events, so a click can arrive inside a
// wait; such a click never starts a second exchange on the wire: it is kept
// (the latest of each kind) and carried out once the running operation has
// finished.
#pragma once

#include "protocol/TConnectView.h"
#include "protocol/TDetectorLine.h"

#include <vector>

class TConnectController {
public:
    TConnectController(TConnectView& View, TDetectorLine& Line);
    TConnectController(const TConnectController&) = delete;
    TConnectController& operator=(const TConnectController&) = delete;

    // The connect button: Disconnect when connected, otherwise Connect.
    void ConnectButtonClick();
    // Connects to the port the view has chosen; tells the view each stage
    // and, on failure, why (an error box).
    void Connect();
    void Disconnect();

    // The user chose the button of `Mode` in the setting's pair: the mode
    // is written (the tamper's only when its firmware allows it).
    void ChooseMode(TSetting Setting, TContactMode Mode);

    // True while an operation is running (a wait may be pumping events).
    bool Busy() const { return FDepth > 0; }
    TDetectorLine& Line() { return FLine; }

private:
    enum class TPendingKind { Mode, ConnectButton, Disconnect };
    struct TPending {
        TPendingKind Kind;
        TSetting Setting = TSetting::Loop; // Mode: the chosen one
        TContactMode Mode = TContactMode::NormallyClosed;
    };
    class TBusy;

    void Defer(const TPending& Pending);
    void RunPending();
    void DoConnect();
    void DoDisconnect();
    void DoWrite(TSetting Setting, TContactMode Mode);
    void ShowCapabilities();
    void Fail(const std::string& Text, const std::string& Detail = {});

    TConnectView& FView;
    TDetectorLine& FLine;
    int FDepth = 0;
    std::vector<TPending> FPending;
};
