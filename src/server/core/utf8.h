#pragma once

#include <cstddef>
#include <string_view>

namespace ludo::service {

// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or code points past U+10FFFF.
bool IsValidUtf8(std::string_view text);

// The code point that starts at byte `i` of valid UTF-8 text; `i` moves past it.
char32_t DecodeValidUtf8(std::string_view validText, std::size_t& i);

}  // namespace ludo::service
