/*
 * Drives one pair of radio buttons through pointers to widgets made elsewhere. ShowMode turns a
 * mode into a checked button, and ModeOf turns a button back into its mode. No mode is stored
 * here: the buttons hold the state, which is why methods that change them can be const. A
 * default-constructed group has null pointers, so it must be replaced by a wired one before
 * anything but ModeOf is called.
 */
#include "app/TSettingGroup.h"

#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>

#include <initializer_list>

namespace {

void Uncheck(QRadioButton* Radio) {
    if (!Radio->isChecked())
        return;
    // An exclusive button refuses to be unchecked directly.
    const bool Exclusive = Radio->autoExclusive();
    Radio->setAutoExclusive(false);
    Radio->setChecked(false);
    Radio->setAutoExclusive(Exclusive);
}

} // namespace

TSettingGroup::TSettingGroup(QLabel* Heading, QRadioButton* Closed, QLabel* ClosedLabel,
                             QRadioButton* Open, QLabel* OpenLabel)
    : FHeading(Heading), FClosed(Closed), FClosedLabel(ClosedLabel), FOpen(Open),
      FOpenLabel(OpenLabel) {
    FClosedLabel->setBuddy(FClosed);
    FOpenLabel->setBuddy(FOpen);
    for (QRadioButton* Radio : {FClosed, FOpen})
        Radio->setAccessibleDescription(FHeading->text());
}

void TSettingGroup::SetEnabled(bool Enabled) const {
    for (QWidget* Control :
         std::initializer_list<QWidget*>{FHeading, FClosedLabel, FOpenLabel, FClosed, FOpen})
        Control->setEnabled(Enabled);
}

void TSettingGroup::Uncheck() const {
    ::Uncheck(FClosed);
    ::Uncheck(FOpen);
}

void TSettingGroup::ShowMode(TContactMode Mode) const {
    // Both buttons are blocked, because checking one can uncheck the other and each change would
    // emit toggled.
    const QSignalBlocker BlockClosed(FClosed);
    const QSignalBlocker BlockOpen(FOpen);
    (Mode == TContactMode::NormallyOpen ? FOpen : FClosed)->setChecked(true);
}

std::optional<TContactMode> TSettingGroup::ModeOf(const QObject* Button) const {
    // Without the null test, a null Button would match the null fields of a default-constructed
    // group.
    if (Button && Button == FClosed) {
        return TContactMode::NormallyClosed;
    }
    if (Button && Button == FOpen) {
        return TContactMode::NormallyOpen;
    }
    return std::nullopt;
}
