#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"

namespace ludo::service {

// Limits on the shape of the JSON tree; they keep keys usable as path segments
// and keep every node's path bounded.
inline constexpr std::size_t kMaxSegmentBytes = 768;
inline constexpr std::size_t kMaxNodeDepth = 31;  // segments from the root to any stored node

using TreePath = std::vector<std::string>;

// Empty when the segment is acceptable, else the rule it breaks.
std::string SegmentProblem(std::string_view segment);

// Checks every segment and the depth of the path itself.
Status ValidatePath(const TreePath& path);

// "Users/abc" -> {"Users","abc"}; leading, trailing and doubled slashes are ignored.
TreePath SplitPath(std::string_view text);

// Storage key of a path: "" for the root, "/Users/abc" below it. Segments never hold '/',
// so the keys of a subtree are exactly the key itself and those starting with key + "/".
std::string PathKey(const TreePath& path);
TreePath KeySegments(std::string_view key);

// Keys of the root and of every node between it and `path`, without `path` itself.
std::vector<std::string> AncestorKeys(const TreePath& path);

// First key greater than every key of the subtree below `key` ('0' follows '/').
std::string SubtreeEnd(const std::string& key);

}  // namespace ludo::service
