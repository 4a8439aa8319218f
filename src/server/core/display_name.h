#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ludo::service {

// The most characters (Unicode code points) a player's name may have; the game's name field
// takes as many.
inline constexpr std::size_t kMaxNameCharacters = 256;

// Controls (C0, DEL, C1) and the characters that reorder the text around them
// (bidirectional embeddings, overrides and isolates): a name that holds one could hide or
// turn round what stands beside it wherever it is shown.
bool IsForbiddenInName(char32_t c);

// Why `name` cannot be a player's name, or the empty text when it can: it must be valid UTF-8
// of at most `maxCharacters` characters, none of them forbidden.
std::string NameProblem(std::string_view name, std::size_t maxCharacters = kMaxNameCharacters);

}  // namespace ludo::service
