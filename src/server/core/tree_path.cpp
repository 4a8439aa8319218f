/*
 * Checks tree paths and converts them between slash-separated text, segment lists and storage
 * keys. Splitting and key building check nothing, so a path from outside has to pass ValidatePath
 * before PathKey: a segment holding '/' would otherwise yield the key of a different node.
 */
#include "tree_path.h"

#include "utf8/utf8.h"

namespace ludo::service {

std::string SegmentProblem(std::string_view segment) {
    if (segment.empty()) return "a path segment or key must not be empty";
    if (segment.size() > kMaxSegmentBytes) {
        return "a path segment or key must be at most " + std::to_string(kMaxSegmentBytes) + " bytes";
    }
    // Unsigned, so the bytes of multi-byte UTF-8 characters (0x80 and up) don't turn negative and
    // count as control characters.
    for (unsigned char c : segment) {
        switch (c) {
            case '.':
            case '$':
            case '#':
            case '[':
            case ']':
            case '/':
                return std::string("a path segment or key must not contain '") + static_cast<char>(c) + "'";
            default:
                if (c < 0x20 || c == 0x7f) return "a path segment or key must not contain control characters";
        }
    }
    return {};
}

// The root, an empty path, passes.
Status ValidatePath(const TreePath& path) {
    if (path.size() > kMaxNodeDepth) {
        return MakeError(ErrorCode::BadPath, "path depth " + std::to_string(path.size()) +
                                                 " exceeds the limit of " + std::to_string(kMaxNodeDepth));
    }
    for (const auto& segment : path) {
        // Storages compare keys as bytes or as text; only well-formed text means the same to both.
        if (!utf8::IsValid(segment))
            return MakeError(ErrorCode::BadPathEncoding, "a path segment must be valid UTF-8");
        if (auto problem = SegmentProblem(segment); !problem.empty()) {
            return MakeError(ErrorCode::BadPath, problem);
        }
    }
    return Ok{};
}

TreePath SplitPath(std::string_view text) {
    TreePath out;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto slash = text.find('/', start);
        if (slash == std::string_view::npos) slash = text.size();
        // An empty piece is skipped: "a//b" gives "a" (0 to 1), nothing at 2, then "b" (3 to 4).
        if (slash > start) out.emplace_back(text.substr(start, slash - start));
        start = slash + 1;
    }
    return out;
}

std::string PathKey(const TreePath& path) {
    std::string key;
    for (const auto& segment : path) {
        key += '/';
        key += segment;
    }
    return key;
}

TreePath KeySegments(std::string_view key) { return SplitPath(key); }

std::vector<std::string> AncestorKeys(const TreePath& path) {
    std::vector<std::string> ancestors;
    if (!path.empty()) ancestors.push_back("");
    TreePath prefix;
    // Written as i + 1 because size() - 1 would wrap around for the root, which has no ancestors.
    // {"Users","abc"} gives "" and "/Users".
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        prefix.push_back(path[i]);
        ancestors.push_back(PathKey(prefix));
    }
    return ancestors;
}

// For "/Users/abc" this is "/Users/abc0", just past every key starting with "/Users/abc/". A range
// should start at key + "/", since a sibling such as "/Users/abc-1" sorts between the key and its
// children.
std::string SubtreeEnd(const std::string& key) { return key + "0"; }

}  // namespace ludo::service
