// The ANSI code page outside Windows: the detectors and the rules text use
// Cyrillic code page 1251, so that is what 8-bit text is taken to be here.
#include "text/TextCodec.h"

std::string AnsiToUtf8(std::string_view Bytes) {
    return Cp1251ToUtf8(Bytes);
}

std::string Utf8ToAnsi(std::string_view Text) {
    return Utf8ToCp1251(Text);
}
