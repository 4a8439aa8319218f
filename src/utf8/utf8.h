#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates, values past
// U+10FFFF or cut-off sequences. Text that passed IsValid or Repaired is "valid text" below.
namespace utf8 {

bool IsValid(std::string_view text);

// `text` with every byte that does not start or belong to a well-formed sequence replaced by
// U+FFFD.
std::string Repaired(std::string_view text);

// Characters (code points) of valid text.
std::size_t CountCharacters(std::string_view validText);

// The first `maxCharacters` characters of valid text, never cutting inside one.
std::string_view FirstCharacters(std::string_view validText, std::size_t maxCharacters);

// The code point that starts at byte `i` of valid text; `i` moves past it.
char32_t NextCharacter(std::string_view validText, std::size_t& i);

}  // namespace utf8
