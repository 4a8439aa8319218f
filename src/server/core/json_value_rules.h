#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "error.h"
#include "tree_rows.h"

namespace ludo::service {

// Parses a JSON text that is to be stored `baseDepth` segments below the root.
// Malformed text is refused first; a well-formed text is then refused only if a key
// is not a valid path segment or a node would lie deeper than the tree allows.
// Parsing is checked with an event parser before any value is built, so arbitrarily deep
// input costs no recursion.
Result<nlohmann::json> ParseTreeValue(std::string_view text, std::size_t baseDepth);

// The rows FlattenValue(baseKey, value) gives for the value of the text, refused as ParseTreeValue
// refuses it, made in the one pass that checks the text.
Result<std::vector<NodeRow>> ParseTreeRows(std::string_view text, const std::string& baseKey,
                                           std::size_t baseDepth);

}  // namespace ludo::service
