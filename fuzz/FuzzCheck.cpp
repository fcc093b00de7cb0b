/*
 * Tests validity by sanitizing the text and comparing the result byte for byte.
 */
#include "fuzz/FuzzCheck.h"

#include "text/TextCodec.h"

namespace fuzz {

bool ValidUtf8(const std::string& Text) {
    return SanitizeUtf8(Text) == Text;
}

} // namespace fuzz
