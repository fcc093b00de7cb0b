// The firmware rules a protocol test works with: the built-in text, read
// once, never a "settings.ini" that happens to lie beside the test program.
#pragma once

#include "rules/FilterUnit.h"
#include "text/TextCodec.h"

inline const TFilter& BuiltInTestRules() {
    static const TFilter& Rules = []() -> const TFilter& {
        static TFilter Built;
        Built.SetLines(SplitLines(Cp1251ToUtf8(BuiltInRulesBytes())));
        Built.ParseFilter();
        return Built;
    }();
    return Rules;
}
