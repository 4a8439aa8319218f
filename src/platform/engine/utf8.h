#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// Typed text enters the engine through these, so everything past the input boundary may
// assume valid UTF-8.

// `text` with every byte that does not start or belong to a well-formed UTF-8 sequence
// (stray continuation bytes, overlong forms, surrogates, values past U+10FFFF, cut-off
// sequences) replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

// Characters (code points) of valid UTF-8 text.
std::size_t CountCharacters(std::string_view validText);

// The first `maxCharacters` characters of valid UTF-8 text, never cutting inside one.
std::string_view FirstCharacters(std::string_view validText, std::size_t maxCharacters);

// The code point that starts at byte `i` of valid UTF-8 text; `i` moves past it.
char32_t NextCharacter(std::string_view validText, std::size_t& i);

}  // namespace engine
