// A host and main-window view for protocol tests: remembers what the line
// logged and what the controller showed, and lets a test act inside a wait
// (a click, an unplug, closing the window).
#pragma once

#include "protocol/ReplyText.h"
#include "protocol/TConnectView.h"
#include "protocol/TLineHost.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class TRecordingFrontEnd : public TLineHost, public TConnectView {
public:
    struct TError {
        std::string Text;
        std::string Detail;
    };

    void AddLog(const std::string& Text) override {
        Texts.push_back(Text);
        for (const std::string& M : LogMessages(Text)) {
            Log.push_back(M);
        }
    }
    void LockPortControls(bool Lock) override {
        Events.push_back(Lock ? "lock ports" : "unlock ports");
        PortLocked = Lock;
        if (!Lock) {
            ShowsConnected = false;
        }
    }
    void ShowConnected() override {
        Events.push_back("connected");
        ShowsConnected = true;
        ConnectEnabled = true;
    }
    void LockSettingGroup(TSetting Setting, bool Lock) override {
        Events.push_back(std::string(Lock ? "lock " : "unlock ") +
                         (Setting == TSetting::Loop ? "loop" : "tamper"));
        (Setting == TSetting::Loop ? LoopEnabled : TamperEnabled) = !Lock;
    }
    void LockSettingControls(bool Lock) override {
        Events.push_back(Lock ? "lock settings" : "unlock settings");
        LoopEnabled = TamperEnabled = !Lock;
        if (Lock) {
            LoopShown.reset();
            TamperShown.reset();
        }
    }
    void ShowMode(TSetting Setting, TContactMode Mode) override {
        (Setting == TSetting::Loop ? LoopShown : TamperShown) = Mode;
    }
    // A reply that names no mode shows the window's guess: "00" anywhere
    // is normally open.
    void ShowReadMode(TSetting Setting, std::optional<TContactMode> Stated,
                      const std::string& Reply) override {
        StatedShown[Setting] = Stated;
        ShowMode(Setting, Stated                                  ? *Stated
                          : Reply.find("00") != std::string::npos ? TContactMode::NormallyOpen
                                                                  : TContactMode::NormallyClosed);
    }
    std::string SelectedPort() override { return Port; }
    void ShowError(const std::string& Text, const std::string& Detail) override {
        Events.push_back("error " + Text);
        Errors.push_back({Text, Detail});
    }
    void ProcessMessages() override {
        ++Pumps;
        if (OnPump) {
            OnPump();
        }
    }
    bool Terminated() override { return Closed; }

    // Log messages that are commands ("<< +v" gives "+v").
    std::vector<std::string> SentCommands() const {
        std::vector<std::string> Sent;
        for (const std::string& M : Log) {
            if (M.rfind("<< ", 0) == 0) {
                Sent.push_back(M.substr(3));
            }
        }
        return Sent;
    }

    // Empties what was recorded, for the next run on the same front end.
    void ClearRecords() {
        Texts.clear();
        Log.clear();
        Errors.clear();
        Events.clear();
        OnPump = nullptr;
    }

    std::string Port;
    std::vector<std::string> Texts; // every AddLog text, as passed
    std::vector<std::string> Log;   // the log messages those texts give
    std::vector<TError> Errors;
    // The port controls, the setting groups and the error boxes in the order
    // they were shown; a test may add its own (the port's) to them.
    std::vector<std::string> Events;
    bool PortLocked = false;
    bool ConnectEnabled = true;
    // The connected layout is shown (the button offers to disconnect); the
    // window's own tests check its caption.
    bool ShowsConnected = false;
    bool LoopEnabled = false;
    bool TamperEnabled = false;
    std::optional<TContactMode> LoopShown;
    std::optional<TContactMode> TamperShown;
    // What the last read of each mode named outright.
    TPerSetting<std::optional<TContactMode>> StatedShown;
    bool Closed = false;
    int Pumps = 0;
    std::function<void()> OnPump;
};
