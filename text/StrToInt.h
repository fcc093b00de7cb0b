// Integer conversion with the syntax the rules text uses: optional leading
// blanks, an optional sign, then decimal digits, or hexadecimal digits after
// "$", "x" or "0x" (x in either case). Nothing else is accepted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// True and the value in `Value` when `Text` is a valid 32-bit integer.
bool TryStrToInt(std::string_view Text, int& Value);

// The value of `Text`; raises EConvertError "'<Text>' is not a valid integer
// value" when it is not one.
int StrToInt(std::string_view Text);

// The conversion error's text for `Text`. A text longer than
// ShownTextLength characters (UTF-8) is shown by its beginning and "…", so
// that a huge item keeps the message readable.
std::string InvalidIntegerMessage(std::string_view Text);
inline constexpr std::size_t ShownTextLength = 40;
