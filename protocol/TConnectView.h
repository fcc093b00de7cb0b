// The main window as its connect controller sees it: the port controls, the
// two setting groups, the modes shown and the error box. Only the main window
// implements it.
#pragma once

#include "protocol/TContactMode.h"
#include "protocol/TSetting.h"

#include <optional>
#include <string>

class TConnectView {
public:
    virtual ~TConnectView() = default;

    // Port selector, refresh button and connect button; unlocking also sets
    // the connect button's caption to "Подключить".
    virtual void LockPortControls(bool Lock) = 0;
    // Connected layout: connect button enabled with the caption "Отключить",
    // selector and refresh button left disabled.
    virtual void ShowConnected() = 0;
    // One setting's group (LockLoopControls, LockTamperControls).
    virtual void LockSettingGroup(TSetting Setting, bool Lock) = 0;
    // Both groups; locking also unchecks all four radio buttons.
    virtual void LockSettingControls(bool Lock) = 0;

    // Checks the button of the setting's pair that stands for `Mode`,
    // without raising its write.
    virtual void ShowMode(TSetting Setting, TContactMode Mode) = 0;
    // The same for a mode just read: `Stated` is what the reply named
    // outright, empty when it named none; what the window shows then is its
    // own guess from `Reply`.
    virtual void ShowReadMode(TSetting Setting, std::optional<TContactMode> Stated,
                              const std::string& Reply) = 0;

    // The port name currently chosen (may be empty).
    virtual std::string SelectedPort() = 0;

    // A modal error box: caption "Ошибка", error icon, OK. `Detail` is extra
    // text for the box's details (may be empty).
    virtual void ShowError(const std::string& Text, const std::string& Detail) = 0;
};
