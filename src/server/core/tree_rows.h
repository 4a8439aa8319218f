#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace ludo::service {

// The tree is stored one row per node: containers as markers, scalars with their JSON text.
enum class NodeKind : int { Leaf = 0, Object = 1, Array = 2 };

struct NodeRow {
    std::string key;  // PathKey() of the node
    NodeKind kind = NodeKind::Leaf;
    std::string leafJson;  // the scalar's JSON text; empty for containers
    // Unix seconds of the write that stored the row; unknown for rows from before times were kept.
    std::optional<std::int64_t> writtenAt = std::nullopt;
};

// Indices beyond this are treated as object keys so a forged row cannot make us allocate a huge array.
inline constexpr std::size_t kMaxArrayIndex = 1u << 20;

// The element index an array's child row stands for; nothing for a segment that only an object has.
std::optional<std::size_t> ArrayIndex(std::string_view segment);

// Rows for `value` stored at `baseKey`; a null value yields no rows (setting null deletes).
std::vector<NodeRow> FlattenValue(const std::string& baseKey, const nlohmann::json& value);

// Rebuilds the value at `baseKey` from the rows of its subtree, in any order; null when none.
nlohmann::json AssembleValue(const std::string& baseKey, const std::vector<NodeRow>& rows);

// When the value made of `rows` was last written, as far as the rows tell.
std::optional<std::int64_t> LatestWrite(const std::vector<NodeRow>& rows);

}  // namespace ludo::service
