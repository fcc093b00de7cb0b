// Integer conversion of the rules text and port names.
//
// Accepted: any number of leading spaces (code 32), an optional "+" or "-",
// then either decimal digits or hexadecimal digits after "$", "x", "X", "0x"
// or "0X". Nothing may follow the digits, not even a blank.
//
// Ranges: a decimal number must lie in [-2147483648, 2147483647]. A
// hexadecimal number is read as a 32-bit pattern: leading zeros are free, its
// value must not exceed $FFFFFFFF, and patterns from $80000000 up stand for
// negative numbers ("$FFFFFFFF" is -1). A sign before a hexadecimal number
// negates that 32-bit value with wrap-around ("-$10" is -16, "-$80000000" is
// -2147483648, "-$FFFFFFFF" is 1).
#include "text/StrToInt.h"

#include "text/EConvertError.h"
#include "text/Utf8.h"

#include <cstdint>

namespace {

int HexDigit(char C) {
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

} // namespace

bool TryStrToInt(std::string_view Text, int& Value) {
    std::size_t I = 0;
    const std::size_t Len = Text.size();
    while (I < Len && Text[I] == ' ')
        ++I;
    bool Negative = false;
    if (I < Len && (Text[I] == '+' || Text[I] == '-')) {
        Negative = Text[I] == '-';
        ++I;
    }
    bool Hex = false;
    if (I < Len && (Text[I] == '$' || Text[I] == 'x' || Text[I] == 'X')) {
        Hex = true;
        ++I;
    } else if (I + 1 < Len && Text[I] == '0' && (Text[I + 1] == 'x' || Text[I + 1] == 'X')) {
        Hex = true;
        I += 2;
    }
    if (I >= Len)
        return false; // no digits at all

    if (Hex) {
        std::uint32_t Bits = 0;
        for (; I < Len; ++I) {
            const int Digit = HexDigit(Text[I]);
            if (Digit < 0 || Bits > 0x0FFFFFFFu)
                return false;
            Bits = (Bits << 4) | static_cast<std::uint32_t>(Digit);
        }
        if (Negative)
            Bits = 0u - Bits;
        Value = static_cast<int>(static_cast<std::int32_t>(Bits));
        return true;
    }

    // Accumulated as a magnitude; the negative side holds one more.
    const std::uint32_t Limit = Negative ? 2147483648u : 2147483647u;
    std::uint32_t Magnitude = 0;
    for (; I < Len; ++I) {
        const char C = Text[I];
        if (C < '0' || C > '9')
            return false;
        const auto Digit = static_cast<std::uint32_t>(C - '0');
        if (Magnitude > (Limit - Digit) / 10u)
            return false;
        Magnitude = Magnitude * 10u + Digit;
    }
    const auto Wide = static_cast<std::int64_t>(Magnitude);
    Value = static_cast<int>(Negative ? -Wide : Wide);
    return true;
}

int StrToInt(std::string_view Text) {
    int Value = 0;
    if (!TryStrToInt(Text, Value))
        throw EConvertError(InvalidIntegerMessage(Text));
    return Value;
}

std::string InvalidIntegerMessage(std::string_view Text) {
    const std::string_view Shown = FirstCharacters(Text, ShownTextLength);
    std::string Message = "'";
    Message += Shown;
    if (Shown.size() < Text.size())
        Message += "…";
    Message += "' is not a valid integer value";
    return Message;
}
