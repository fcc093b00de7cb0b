// The two settings a detector may allow, its external loop and its tamper,
// as rows of one table: the command that reads the mode, the prefix that
// writes it, and the firmware rules' list that allows it.
#pragma once

#include "protocol/TContactMode.h"
#include "rules/FilterUnit.h"

#include <optional>
#include <string>

enum class TSetting {
    Loop,
    Tamper,
};

struct TSettingRow {
    TSetting Setting;
    const char* Read;        // "+ms": asks the mode
    const char* WritePrefix; // "+ms=": followed by the mode's value
    // Whether the rules allow the setting on a firmware.
    bool (TFilter::*Allows)(const std::string& Firmware) const;
};

inline constexpr TSettingRow SettingRows[] = {
    {TSetting::Loop, "+ms", "+ms=", &TFilter::CheckLoop},
    {TSetting::Tamper, "+mt", "+mt=", &TFilter::CheckTamper},
};

constexpr const TSettingRow& Row(TSetting Setting) {
    return SettingRows[static_cast<int>(Setting)];
}

// The write of `Mode` ("+ms=00").
inline std::string ModeCommand(TSetting Setting, TContactMode Mode) {
    return std::string(Row(Setting).WritePrefix) + ModeValue(Mode);
}

// Something kept for each of the two settings, indexed by the setting.
template <class T> struct TPerSetting {
    T Loop{};
    T Tamper{};

    T& operator[](TSetting Setting) { return Setting == TSetting::Loop ? Loop : Tamper; }
    const T& operator[](TSetting Setting) const {
        return Setting == TSetting::Loop ? Loop : Tamper;
    }
};

// A mode for each setting: those a read named outright (StatedMode), empty
// where the mode was not read or its reply named none.
using TStatedModes = TPerSetting<std::optional<TContactMode>>;
