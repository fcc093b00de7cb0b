#include "cli/TerminalText.h"

#include "text/TextCodec.h"

std::string TerminalText(std::string_view Text) {
    const std::string Valid = SanitizeUtf8(Text);
    std::string Out;
    Out.reserve(Valid.size());
    for (std::size_t I = 0; I < Valid.size(); ++I) {
        const auto Byte = static_cast<unsigned char>(Valid[I]);
        // U+0080..U+009F are C2 80..C2 9F in UTF-8.
        const bool C1 = Byte == 0xc2 && I + 1 < Valid.size() &&
                        static_cast<unsigned char>(Valid[I + 1]) <= 0x9f;
        if ((Byte < 0x20 && Byte != '\t' && Byte != '\n') || Byte == 0x7f || C1) {
            Out += "\xEF\xBF\xBD";
            I += C1 ? 1 : 0;
        } else {
            Out += Valid[I];
        }
    }
    return Out;
}
