#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "error.h"

namespace ludo::service {

// Parses a JSON text that is to be stored `baseDepth` segments below the root.
// Malformed text is refused first; a well-formed text is then refused only if a key
// is not a valid path segment or a node would lie deeper than the tree allows.
// Parsing is checked with an event parser before any value is built, so arbitrarily deep
// input costs no recursion.
Result<nlohmann::json> ParseTreeValue(std::string_view text, std::size_t baseDepth);

}  // namespace ludo::service
