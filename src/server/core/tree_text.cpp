#include "tree_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include <nlohmann/json.hpp>

#include "tree_path.h"
#include "utf8/utf8.h"

namespace ludo::service {
namespace {

using json = nlohmann::json;

std::string Dumped(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

constexpr char kHex[] = "0123456789abcdef";

// The control characters nlohmann writes with a short escape rather than \u00XX.
char ShortEscape(unsigned char c) {
    switch (c) {
        case '\b': return 'b';
        case '\t': return 't';
        case '\n': return 'n';
        case '\f': return 'f';
        case '\r': return 'r';
        case '"': return '"';
        case '\\': return '\\';
        default: return 0;
    }
}

// Whether any of the 16 bytes at `at` needs a look: a control character, '"', '\\' or a byte of a
// multi-byte character. Most of a stored text needs none, so it is passed over a block at a time
// (in the compiler's vector registers).
constexpr std::size_t kBlock = 16;  // one vector register on every target built for
bool BlockNeedsALook(const char* at) {
    using Bytes = unsigned char __attribute__((vector_size(kBlock)));
    Bytes v;
    std::memcpy(&v, at, kBlock);
    const auto odd = (v - ' ' >= 0x60) | (v == '"') | (v == '\\');  // outside ' '..0x7f, or a quote or backslash
    std::uint64_t lanes[kBlock / 8];
    std::memcpy(lanes, &odd, kBlock);
    return (lanes[0] | lanes[1]) != 0;
}

bool IsCanonicalString(std::string_view text) {
    if (text.size() < 2 || text.back() != '"') return false;
    const std::string_view inner = text.substr(1, text.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (i + kBlock <= inner.size() && !BlockNeedsALook(inner.data() + i)) {
            i += kBlock - 1;
            continue;
        }
        const auto c = static_cast<unsigned char>(inner[i]);
        if (c >= 0x80) {  // one character of several bytes, whose lead byte tells how many
            const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            if (i + length > inner.size() || !utf8::IsValid(inner.substr(i, length))) return false;
            i += length - 1;
            continue;
        }
        if (c < 0x20 || c == '"') return false;
        if (c != '\\') continue;
        if (++i == inner.size()) return false;
        const char e = inner[i];
        if (e == '"' || e == '\\' || e == 'b' || e == 't' || e == 'n' || e == 'f' || e == 'r') continue;
        // Only control characters without a short escape are written as \u00XX, in lower case.
        if (e != 'u' || i + 4 >= inner.size() || inner.substr(i + 1, 2) != "00") return false;
        const char* high = std::find(kHex, kHex + 2, inner[i + 3]);
        const char* low = std::find(kHex, kHex + 16, inner[i + 4]);
        if (high == kHex + 2 || low == kHex + 16) return false;
        if (ShortEscape(static_cast<unsigned char>((high - kHex) * 16 + (low - kHex))) != 0) return false;
        i += 4;
    }
    return true;
}

// An integer as nlohmann dumps one: no sign on zero, no leading zeros, within 64 bits (a larger
// one parses as a float).
bool IsCanonicalInteger(std::string_view text) {
    const bool negative = text.starts_with('-');
    const std::string_view digits = text.substr(negative ? 1 : 0);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    if (digits[0] == '0') return digits.size() == 1 && !negative;
    const char* end = text.data() + text.size();
    if (negative) {
        std::int64_t v = 0;
        auto [at, ec] = std::from_chars(text.data(), end, v);
        return ec == std::errc{} && at == end;
    }
    std::uint64_t v = 0;
    auto [at, ec] = std::from_chars(text.data(), end, v);
    return ec == std::errc{} && at == end;
}

void AppendLeaf(std::string& out, const std::string& leafJson) {
    if (IsCanonicalLeaf(leafJson)) {
        out += leafJson;
        return;
    }
    // As AssembleValue reads it: unreadable text is null.
    auto value = json::parse(leafJson, nullptr, false);
    out += Dumped(value.is_discarded() ? json() : value);
}

void AppendKey(std::string& out, std::string_view segment) {
    if (utf8::IsValid(segment)) {
        AppendJsonString(out, segment);
    } else {
        out += Dumped(json(std::string(segment)));
    }
}

// Byte order with '/' below every other byte: each node comes right before its subtree, and
// the subtrees of its children follow one another in the order of their keys.
bool TreeOrder(const NodeRow* a, const NodeRow* b) {
    const std::string& x = a->key;
    const std::string& y = b->key;
    const std::size_t n = std::min(x.size(), y.size());
    std::size_t i = 0;  // keys share long prefixes: passed over a word at a time
    while (i + 8 <= n && std::memcmp(x.data() + i, y.data() + i, 8) == 0) i += 8;
    while (i < n && x[i] == y[i]) ++i;
    if (i == n) return x.size() < y.size();
    if (x[i] == '/') return true;
    if (y[i] == '/') return false;
    return static_cast<unsigned char>(x[i]) < static_cast<unsigned char>(y[i]);
}

bool IsBelow(const std::string& key, const std::string& ancestor) {
    return key.size() > ancestor.size() && key[ancestor.size()] == '/' && key.starts_with(ancestor);
}

// Deeper than any stored node may lie, so rows forged deeper still are assembled the general way.
constexpr std::size_t kMaxWrittenDepth = kMaxNodeDepth + 1;

// Writes rows in tree order that have the shape FlattenValue gives: one row per node, every
// node's parent a container row. Anything else makes it give up, changing nothing of the rows.
class TreeWriter {
public:
    TreeWriter(const std::vector<const NodeRow*>& ordered, std::string& out) : rows_(ordered), out_(out) {}

    bool Write() { return Node(0, 0) == rows_.size(); }

private:
    static constexpr std::size_t kFailed = static_cast<std::size_t>(-1);

    // The segment of the row at `i` when it is a direct child of `parent`, else empty.
    std::string_view ChildSegment(std::size_t i, const std::string& parent) const {
        const std::string_view rest = std::string_view(rows_[i]->key).substr(parent.size() + 1);
        if (rest.empty() || rest.find('/') != std::string_view::npos) return {};
        return rest;
    }

    // Past the subtree of the row at `i`.
    std::size_t SubtreeEnd(std::size_t i) const {
        std::size_t j = i + 1;
        while (j < rows_.size() && IsBelow(rows_[j]->key, rows_[i]->key)) ++j;
        return j;
    }

    // Writes the node at `i` with its subtree; answers the index past it, or kFailed.
    std::size_t Node(std::size_t i, std::size_t depth) {
        if (depth > kMaxWrittenDepth) return kFailed;
        const NodeRow& row = *rows_[i];
        switch (row.kind) {
            case NodeKind::Leaf:
                if (i + 1 < rows_.size() && IsBelow(rows_[i + 1]->key, row.key)) return kFailed;
                AppendLeaf(out_, row.leafJson);
                return i + 1;
            case NodeKind::Object: return Object(i, depth);
            case NodeKind::Array: return Array(i, depth);
        }
        return kFailed;
    }

    std::size_t Object(std::size_t i, std::size_t depth) {
        const std::string& key = rows_[i]->key;
        out_ += '{';
        std::size_t j = i + 1;
        while (j < rows_.size() && IsBelow(rows_[j]->key, key)) {
            const auto segment = ChildSegment(j, key);
            if (segment.empty()) return kFailed;
            if (j > i + 1) out_ += ',';
            AppendKey(out_, segment);
            out_ += ':';
            j = Node(j, depth + 1);
            if (j == kFailed) return kFailed;
        }
        out_ += '}';
        return j;
    }

    std::size_t Array(std::size_t i, std::size_t depth) {
        const std::string& key = rows_[i]->key;
        std::vector<std::pair<std::size_t, std::size_t>> elements;  // index, row
        std::size_t j = i + 1;
        while (j < rows_.size() && IsBelow(rows_[j]->key, key)) {
            const auto index = ArrayIndex(ChildSegment(j, key));
            if (!index) return kFailed;  // an object's key under an array: it reads as an object
            elements.emplace_back(*index, j);
            j = SubtreeEnd(j);
        }
        std::sort(elements.begin(), elements.end());
        out_ += '[';
        std::size_t next = 0;
        for (const auto& [index, row] : elements) {
            for (; next < index; ++next) out_ += next == 0 ? "null" : ",null";  // a hole reads as null
            if (index > 0) out_ += ',';
            if (Node(row, depth + 1) == kFailed) return kFailed;
            next = index + 1;
        }
        out_ += ']';
        return j;
    }

    const std::vector<const NodeRow*>& rows_;
    std::string& out_;
};

}  // namespace

void AppendJsonString(std::string& out, std::string_view validUtf8) {
    out += '"';
    std::size_t plain = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < validUtf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(validUtf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(validUtf8, plain, i - plain);
        plain = i + 1;
        if (const char e = ShortEscape(c)) {
            out += '\\';
            out += e;
        } else {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    out.append(validUtf8, plain);
    out += '"';
}

bool IsCanonicalLeaf(std::string_view leafJson) {
    if (leafJson.empty()) return false;
    if (leafJson == "null" || leafJson == "true" || leafJson == "false") return true;
    if (leafJson[0] == '"') return IsCanonicalString(leafJson);
    return IsCanonicalInteger(leafJson);
}

std::optional<std::string> SpliceText(const std::string& baseKey, const std::vector<NodeRow>& rows) {
    if (rows.empty()) return "null";
    std::vector<const NodeRow*> ordered;
    ordered.reserve(rows.size());
    for (const auto& row : rows) ordered.push_back(&row);
    // Both storages read rows in byte order, which is tree order unless a key holds a byte below '/'.
    if (!std::is_sorted(ordered.begin(), ordered.end(), TreeOrder)) std::sort(ordered.begin(), ordered.end(), TreeOrder);
    const auto sameKey = [](const NodeRow* a, const NodeRow* b) { return a->key == b->key; };
    if (ordered.front()->key != baseKey || std::adjacent_find(ordered.begin(), ordered.end(), sameKey) != ordered.end())
        return std::nullopt;
    std::size_t bytes = 0;
    for (const auto& row : rows) bytes += row.leafJson.size() + 8;
    std::string out;
    out.reserve(bytes);
    if (!TreeWriter(ordered, out).Write()) return std::nullopt;
    return out;
}

std::string AssembleText(const std::string& baseKey, const std::vector<NodeRow>& rows) {
    if (auto text = SpliceText(baseKey, rows)) return std::move(*text);
    return Dumped(AssembleValue(baseKey, rows));
}

}  // namespace ludo::service
