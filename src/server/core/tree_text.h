#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tree_rows.h"

namespace ludo::service {

// Appends `validUtf8` as a JSON string, escaped byte for byte as nlohmann's dump escapes it.
void AppendJsonString(std::string& out, std::string_view validUtf8);

// Whether a leaf's stored text is exactly what dumping its parsed value gives, so it can go into
// an answer as it is: what FlattenValue stores always is; a float is not vouched for.
bool IsCanonicalLeaf(std::string_view leafJson);

// The text of AssembleValue(baseKey, rows) as answers dump it, made from rows of the shape
// FlattenValue gives (one per node, each node's parent a container); nothing for any other shape.
std::optional<std::string> SpliceText(const std::string& baseKey, const std::vector<NodeRow>& rows);

// The text of AssembleValue(baseKey, rows) as answers dump it (compact, object keys in byte
// order), byte for byte, with the stored leaves spliced in rather than parsed and dumped again.
// Rows of a shape FlattenValue never makes are assembled as a value first, so they read the same.
std::string AssembleText(const std::string& baseKey, const std::vector<NodeRow>& rows);

}  // namespace ludo::service
