// UTF-8 text character by character. The program's strings are UTF-8, and
// every place that counts, cuts or measures characters does it with these:
// decoding one character, counting and taking characters, cutting a text to
// a number of bytes without splitting a character, and the width a terminal
// gives a text.
//
// An ill-formed sequence is read as one U+FFFD covering its longest
// valid-looking start (at least one byte), as SanitizeUtf8 replaces it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr char32_t ReplacementCharacter = 0xFFFD;

// Decodes the character at `I` and moves `I` past it (`I` < Text.size()).
char32_t NextCodePoint(std::string_view Text, std::size_t& I);

// Appends `C` (at most U+10FFFF) in UTF-8.
void AppendCodePoint(std::string& Out, char32_t C);

// The number of characters of `Text`.
std::size_t CharacterCount(std::string_view Text);

// The first `Count` characters of `Text`, and the last `Count`.
std::string_view FirstCharacters(std::string_view Text, std::size_t Count);
std::string_view LastCharacters(std::string_view Text, std::size_t Count);

// The longest start of `Text` of at most `Bytes` bytes that ends where a
// character ends.
std::string_view CutToBytes(std::string_view Text, std::size_t Bytes);

// How much of `Text` is whole characters: all of it, but for a last
// character begun and not yet ended (a buffer cut inside one waits for the
// rest). Bytes that begin no valid character count as whole.
std::size_t CompleteLength(std::string_view Text);

// The columns a terminal gives `C`: 0 for combining marks and other
// zero-width characters, 2 for East Asian wide and fullwidth ones, 1 for
// the rest; -1 for control characters (C0, DEL, C1), which a terminal acts
// on instead of showing.
int CharacterColumns(char32_t C);

// The columns of `Text`; control characters count 0.
std::size_t DisplayColumns(std::string_view Text);

// The longest start of `Text` at most `Columns` wide, and the longest end
// of it at most `Columns` wide that begins with a character of its own (not
// with a combining mark).
std::string_view FirstColumns(std::string_view Text, std::size_t Columns);
std::string_view LastColumns(std::string_view Text, std::size_t Columns);
