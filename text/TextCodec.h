// Conversions between the program's strings (UTF-8) and the byte texts that
// arrive from files and from the detector. 8-bit text is in the system's ANSI
// code page: on Windows the real one, elsewhere code page 1251.
#pragma once

#include <string>
#include <string_view>

// 8-bit text in the ANSI code page to UTF-8.
std::string AnsiToUtf8(std::string_view Bytes);

// UTF-8 to 8-bit text in the ANSI code page; characters the code page lacks
// become "?".
std::string Utf8ToAnsi(std::string_view Text);

// Code page 1251 to UTF-8 and back, whatever the system's code page.
std::string Cp1251ToUtf8(std::string_view Bytes);
std::string Utf8ToCp1251(std::string_view Text);

// UTF-16 bytes (no byte-order mark) to UTF-8. A trailing odd byte and
// unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::string_view Bytes, bool BigEndian);

// Invalid UTF-8 sequences replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view Bytes);

// Decodes a whole text file: a leading byte-order mark (EF BB BF, FF FE,
// FE FF) selects UTF-8, UTF-16 LE or UTF-16 BE and is dropped; any other text
// is 8-bit in the ANSI code page.
std::string DecodeTextFile(std::string_view Bytes);
