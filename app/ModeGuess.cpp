/*
 * Picks a contact mode by substring search; an empty reply gives NormallyClosed.
 */
#include "app/ModeGuess.h"

TContactMode GuessedMode(const std::string& Reply) {
    return Reply.find("00") != std::string::npos ? TContactMode::NormallyOpen
                                                 : TContactMode::NormallyClosed;
}
