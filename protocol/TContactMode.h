// A contact's mode, of the external loop or of the tamper: normally closed
// or normally open. On the wire normally closed is written "01" and normally
// open "00".
#pragma once

enum class TContactMode {
    NormallyOpen,
    NormallyClosed,
};

// The mode as a write sends it after "=": two upper-case hex digits.
constexpr const char* ModeValue(TContactMode Mode) {
    return Mode == TContactMode::NormallyClosed ? "01" : "00";
}
