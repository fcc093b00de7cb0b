// A contact's mode, of the external loop or of the tamper: normally closed
// or normally open. On the wire and as the Tag of the radio button that
// stands for it, normally closed is 1 (written "01") and normally open 0
// ("00").
#pragma once

enum class TContactMode {
    NormallyOpen = 0,
    NormallyClosed = 1,
};

// The Tag of the radio button that stands for the mode.
constexpr int ContactModeTag(TContactMode Mode) {
    return static_cast<int>(Mode);
}

// The mode a radio button's Tag stands for (1 or 0).
constexpr TContactMode ContactModeOfTag(int Tag) {
    return Tag == 1 ? TContactMode::NormallyClosed : TContactMode::NormallyOpen;
}
