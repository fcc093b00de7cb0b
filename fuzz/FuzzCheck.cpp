#include "FuzzCheck.h"

#include "TextCodec.h"

namespace fuzz {

bool ValidUtf8(const std::string& Text) {
    return SanitizeUtf8(Text) == Text;
}

} // namespace fuzz
