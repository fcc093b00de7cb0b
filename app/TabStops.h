// Where Tab and Shift+Tab go in a window: through its stops in their order,
// a pair of radio buttons being one stop, on its chosen button (so that the
// mode is read out and an arrow key changes it), or on the pair's first when
// neither is chosen. A disabled or hidden stop is passed over.
#pragma once

#include <initializer_list>

class QRadioButton;
class QWidget;

// A control, or a pair of radio buttons: `Control` first, then `Partner`.
struct TTabStop {
    QWidget* Control;
    QRadioButton* Partner = nullptr;
};

// The stop after `Current` (or before it, when `Next` is false) among
// `Stops` of `Window`; null when `Current` is on none of them.
QWidget* NextTabStop(const QWidget& Window, std::initializer_list<TTabStop> Stops,
                     const QWidget* Current, bool Next);
