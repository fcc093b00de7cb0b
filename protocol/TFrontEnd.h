// What the detector session needs from whatever shows it: the window or the
// terminal. The session never sees a widget; it speaks only through this.
#pragma once

#include <cstdint>
#include <string>

class TFrontEnd {
public:
    virtual ~TFrontEnd() = default;

    // Appends entries for `Text` to the exchange log (split at line breaks).
    virtual void AddLog(const std::string& Text) = 0;

    // Port selector, refresh button and connect button; unlocking also sets
    // the connect button's caption to "Подключить".
    virtual void LockPortControls(bool Lock) = 0;
    // Connected layout: connect button enabled with the caption "Отключить",
    // selector and refresh button left disabled.
    virtual void ShowConnected() = 0;
    virtual void LockLoopControls(bool Lock) = 0;
    virtual void LockTamperControls(bool Lock) = 0;
    // Both groups; locking also unchecks all four radio buttons.
    virtual void LockSettingControls(bool Lock) = 0;

    // Checks the button of the pair whose Tag is `Tag` (1 normally closed,
    // 0 normally open) without raising its write.
    virtual void ShowLoopMode(int Tag) = 0;
    virtual void ShowTamperMode(int Tag) = 0;

    // The port name currently chosen (may be empty).
    virtual std::string SelectedPort() = 0;

    // A modal error box: caption "Ошибка", error icon, OK. `Detail` is extra
    // text for the box's details (may be empty).
    virtual void ShowError(const std::string& Text, const std::string& Detail) = 0;

    // A wait for the detector's reply goes on: called at each poll with the
    // attempt (from 1) of `Attempts` commands sent for the same answer (1
    // for a single command) and the milliseconds this attempt has waited.
    // Between attempts the wait counts as still going on.
    virtual void ShowWait(int /*Attempt*/, int /*Attempts*/, std::uint32_t /*Waited*/) {}
    // The wait is over: its reply came, or the last attempt went without.
    virtual void EndWait() {}

    // Handles pending user events; called between the slices of every pause.
    virtual void ProcessMessages() = 0;
    // True once the user closed the window: every wait ends at once.
    virtual bool Terminated() = 0;
};
