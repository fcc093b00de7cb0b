/*
 * Rebuilds text code point by code point, substituting those unfit for a terminal.
 */
#include "cli/TerminalText.h"

#include "text/Utf8.h"

std::string TerminalText(std::string_view Text) {
    std::string Out;
    Out.reserve(Text.size());
    // NextCodePoint advances I, hence no step here.
    for (std::size_t I = 0; I < Text.size();) {
        const char32_t C = NextCodePoint(Text, I);
        const bool Kept = C == '\t' || C == '\n' || CharacterColumns(C) >= 0;
        AppendCodePoint(Out, Kept ? C : ReplacementCharacter);
    }
    return Out;
}
