// The controls of one setting, the external loop's or the tamper's: its
// heading, the radio buttons for normally closed and normally open, and the
// labels beside them. They are enabled and disabled together. Each button
// is named for screen readers by its label and described by the heading, as
// both settings' labels read the same.
#pragma once

#include "protocol/TContactMode.h"

#include <optional>

class QLabel;
class QObject;
class QRadioButton;

class TSettingGroup {
public:
    TSettingGroup() = default;
    TSettingGroup(QLabel* Heading, QRadioButton* Closed, QLabel* ClosedLabel, QRadioButton* Open,
                  QLabel* OpenLabel);

    void SetEnabled(bool Enabled) const;
    // Neither button checked (normally closed cleared first).
    void Uncheck() const;
    // Checks the button that stands for `Mode` without its click handler
    // running.
    void ShowMode(TContactMode Mode) const;
    // The mode `Button` stands for; empty when it is none of this group's.
    std::optional<TContactMode> ModeOf(const QObject* Button) const;

private:
    QLabel* FHeading = nullptr;
    QRadioButton* FClosed = nullptr;
    QLabel* FClosedLabel = nullptr;
    QRadioButton* FOpen = nullptr;
    QLabel* FOpenLabel = nullptr;
};
