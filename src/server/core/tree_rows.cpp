/*
 * Turns a JSON value into flat rows, one per node, and rebuilds the value from them. Flattening
 * walks depth first, writing a marker row for each container and the JSON text of each leaf.
 * Assembling sorts the rows by key and walks each key down from the root, creating or converting
 * containers on the way, with ArrayIndex deciding whether a segment can address an array element.
 */
#include "tree_rows.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "tree_path.h"

namespace ludo::service {
namespace {

using json = nlohmann::json;

void FlattenInto(const std::string& key, const json& value, std::vector<NodeRow>& out) {
    if (value.is_object()) {
        // The marker is what lets an empty object or array survive, since it has no child rows.
        out.push_back({key, NodeKind::Object, {}});
        for (const auto& [childKey, child] : value.items()) FlattenInto(key + "/" + childKey, child, out);
    } else if (value.is_array()) {
        out.push_back({key, NodeKind::Array, {}});
        for (std::size_t i = 0; i < value.size(); ++i)
            FlattenInto(key + "/" + std::to_string(i), value[i], out);
    } else {
        out.push_back({key, NodeKind::Leaf, value.dump()});
    }
}

// Nulls are dropped, as they may be mere gaps: [5,null,7] becomes {"0":5,"2":7}.
json ArrayAsObject(const json& array) {
    json object = json::object();
    for (std::size_t i = 0; i < array.size(); ++i) {
        if (!array[i].is_null()) object[std::to_string(i)] = array[i];
    }
    return object;
}

json& Child(json& parent, const std::string& segment) {
    if (parent.is_array()) {
        if (auto index = ArrayIndex(segment)) {
            // Keys sort as text, so element 10 arrives before element 2: the array grows to 11
            // with nulls, and later rows fill the gaps.
            if (parent.size() <= *index) parent.get_ref<json::array_t&>().resize(*index + 1);
            return parent[*index];
        }
        parent = ArrayAsObject(parent);
    }
    // A null or a leaf in the way gives place to an object, so the deeper row wins.
    if (!parent.is_object()) parent = json::object();
    return parent[segment];
}

}  // namespace

std::optional<std::size_t> ArrayIndex(std::string_view segment) {
    std::size_t index = 0;
    auto [end, ec] = std::from_chars(segment.data(), segment.data() + segment.size(), index);
    // from_chars stops at the first non-digit, so "12a" fails the end check. The upper bound also
    // limits how far one key can make Child grow an array.
    if (ec != std::errc{} || end != segment.data() + segment.size() || index >= kMaxArrayIndex)
        return std::nullopt;
    // "07" is no index, or it would land on the same element as "7"; "0" alone is one.
    if (segment.size() > 1 && segment[0] == '0') return std::nullopt;
    return index;
}

std::vector<NodeRow> FlattenValue(const std::string& baseKey, const json& value) {
    std::vector<NodeRow> rows;
    // Only a null at the top gives no rows; a nested null is stored as a leaf.
    if (!value.is_null()) FlattenInto(baseKey, value, rows);
    return rows;
}

json AssembleValue(const std::string& baseKey, const std::vector<NodeRow>& rows) {
    std::vector<const NodeRow*> ordered;
    ordered.reserve(rows.size());
    for (const auto& row : rows) ordered.push_back(&row);
    // Parents sort before their children, so every container marker is seen before what it holds.
    std::sort(ordered.begin(), ordered.end(),
              [](const NodeRow* a, const NodeRow* b) { return a->key < b->key; });

    json root;  // null until a row lands
    for (const NodeRow* row : ordered) {
        json* node = &root;
        // Each row's key must start with baseKey. With base "/Users/abc", the row
        // "/Users/abc/name" walks one segment, and the base's own row walks none and sets the
        // root.
        for (const auto& segment : KeySegments(std::string_view(row->key).substr(baseKey.size()))) {
            node = &Child(*node, segment);
        }
        switch (row->kind) {
            case NodeKind::Object:
                if (!node->is_object()) *node = json::object();
                break;
            case NodeKind::Array:
                if (!node->is_array()) *node = json::array();
                break;
            case NodeKind::Leaf:
                *node = json::parse(row->leafJson, nullptr, false);
                // Text that doesn't parse reads as null, so one bad leaf doesn't fail the whole
                // value.
                if (node->is_discarded()) *node = nullptr;
                break;
        }
    }
    return root;
}

std::optional<std::int64_t> LatestWrite(const std::vector<NodeRow>& rows) {
    std::optional<std::int64_t> latest;
    for (const auto& row : rows) {
        // Rows without a write time are passed over; if none has one, the result is empty.
        if (row.writtenAt && (!latest || *row.writtenAt > *latest)) latest = row.writtenAt;
    }
    return latest;
}

}  // namespace ludo::service
