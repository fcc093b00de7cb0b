/*
 * Tests permission before the mode; a value other than 1 gives "no".
 */
#include "protocol/ModeText.h"

std::string ModeText(bool Allowed, std::optional<int> Mode) {
    if (!Allowed) {
        return "-";
    }
    if (!Mode) {
        return "?";
    }
    return *Mode == 1 ? "nc" : "no";
}
