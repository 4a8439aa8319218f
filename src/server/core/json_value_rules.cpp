/*
 * Checks JSON text against the tree's rules with nlohmann's event parser, then yields either the
 * parsed value or its flat rows. CheckTreeText feeds the events to a RuleChecker; ParseTreeValue
 * parses again to build the value, while ParseTreeRows passes in a RowBuilder, which collects rows
 * during the same walk. A broken rule is noted without ending the walk, because a syntax error
 * further on takes precedence over it.
 */
#include "json_value_rules.h"

#include <string>
#include <unordered_set>

#include "tree_path.h"
#include "tree_text.h"

namespace ludo::service {
namespace {

using json = nlohmann::json;

// Walks the parse events only: it remembers the first broken tree rule and the deepest node.
class RuleChecker : public nlohmann::json_sax<json> {
public:
    explicit RuleChecker(std::size_t baseDepth) : baseDepth_(baseDepth) {}

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Open(); }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(); }
    bool end_array() override { return Close(); }

    // Keeps the first bad key and still returns true: returning false would end the parse here,
    // and a syntax error later in the text would go unreported.
    bool key(string_t& k) override {
        if (keyProblem_.empty()) {
            if (auto problem = SegmentProblem(k); !problem.empty()) {
                keyProblem_ = problem + " (key \"" + Printable(k) + "\")";
            }
        }
        return true;
    }

    // Returning false makes sax_parse return false, which is how CheckTreeText learns that the
    // text is malformed.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        syntaxError_ = ex.what();
        return false;
    }

    const std::string& syntaxError() const { return syntaxError_; }
    const std::string& keyProblem() const { return keyProblem_; }
    std::size_t deepestNode() const { return deepest_; }

private:
    // A node's depth is the base depth plus the containers open around it. With base 2,
    // {"a":{"b":1}} puts the outer object at 2, "a" at 3 and "b" at 4, so deepest_ ends as 4.
    bool Value() {
        if (baseDepth_ + open_ > deepest_) deepest_ = baseDepth_ + open_;
        return true;
    }
    bool Open() {
        // The container is measured before open_ rises, since it is itself a node at its parent's
        // child level; an empty one counts too.
        Value();
        ++open_;
        return true;
    }
    bool Close() {
        --open_;
        return true;
    }

    // Makes a refused key fit to quote in a message: at most 64 bytes of it, with control
    // characters, quotes and backslashes shown as '?'.
    static std::string Printable(const std::string& k) {
        std::string out;
        for (unsigned char c : k.substr(0, 64)) {
            if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
                out += '?';
            } else {
                out += static_cast<char>(c);
            }
        }
        if (k.size() > 64) out += "...";
        return out;
    }

    std::size_t baseDepth_;
    std::size_t open_ = 0;
    std::size_t deepest_ = 0;
    std::string syntaxError_;
    std::string keyProblem_;
};

// The rules' walk that also makes the rows FlattenValue makes of the value, so a write parses
// its text once. It stops making them at the first broken rule: the text is refused then.
class RowBuilder final : public RuleChecker {
public:
    RowBuilder(std::size_t baseDepth, std::string baseKey) : RuleChecker(baseDepth), key_(std::move(baseKey)) {}

    bool null() override {
        RuleChecker::null();
        if (!frames_.empty()) Leaf("null");  // a null value stores nothing; one inside a container is a leaf
        return true;
    }
    bool boolean(bool v) override {
        RuleChecker::boolean(v);
        Leaf(v ? "true" : "false");
        return true;
    }
    bool number_integer(number_integer_t v) override {
        RuleChecker::number_integer(v);
        Leaf(std::to_string(v));
        return true;
    }
    bool number_unsigned(number_unsigned_t v) override {
        RuleChecker::number_unsigned(v);
        Leaf(std::to_string(v));
        return true;
    }
    bool number_float(number_float_t v, const string_t& s) override {
        RuleChecker::number_float(v, s);
        // dump() writes digits that read back as the same double, where std::to_string would fix
        // six decimals and turn 1e-9 into 0.000000.
        Leaf(json(v).dump());
        return true;
    }
    bool string(string_t& v) override {
        RuleChecker::string(v);
        // Leaf would drop the text anyway once building has stopped, so the escaping is spared.
        if (!Building()) return true;
        std::string text;
        text.reserve(v.size() + 2);
        AppendJsonString(text, v);
        Leaf(std::move(text));
        return true;
    }
    bool start_object(std::size_t n) override {
        RuleChecker::start_object(n);
        Container(NodeKind::Object);
        return true;
    }
    bool start_array(std::size_t n) override {
        RuleChecker::start_array(n);
        Container(NodeKind::Array);
        return true;
    }
    bool end_object() override {
        // Frames are pushed only while building. After a stop, containers open without a frame, so
        // popping for their ends would take frames that belong to others or pop an empty vector.
        if (Building()) frames_.pop_back();
        return RuleChecker::end_object();
    }
    bool end_array() override {
        if (Building()) frames_.pop_back();
        return RuleChecker::end_array();
    }
    bool key(string_t& k) override {
        RuleChecker::key(k);
        if (!Building()) return true;
        // Cuts off the previous sibling's path before adding this key. Under "a", {"b":1,"c":2}
        // takes key_ from "a" to "a/b", back to "a", then to "a/c".
        key_.resize(frames_.back().keySize);
        key_ += '/';
        key_ += k;
        return true;
    }

    std::vector<NodeRow>& rows() { return rows_; }

private:
    struct Frame {
        std::size_t keySize;
        bool array;
        std::size_t next = 0;  // an array's next index
    };

    // A broken rule stops it for good, so keys and nesting stay within the tree's bounds.
    bool Building() {
        // The overrides call RuleChecker first, so the depth seen here already includes the
        // current node, and one that lies too deep gets no row.
        building_ = building_ && keyProblem().empty() && deepestNode() <= kMaxNodeDepth;
        return building_;
    }
    // Gives an array element its path: under "a", [7,8] yields "a/0" and "a/1". An object's member
    // has its path from key() already, and the outermost value keeps the base key.
    void Enter() {
        if (frames_.empty() || !frames_.back().array) return;
        auto& frame = frames_.back();
        key_.resize(frame.keySize);
        key_ += '/';
        key_ += std::to_string(frame.next++);
    }
    void Leaf(std::string text) {
        if (!Building()) return;
        Enter();
        rows_.push_back({key_, NodeKind::Leaf, std::move(text)});
    }
    void Container(NodeKind kind) {
        if (!Building()) return;
        Enter();
        rows_.push_back({key_, kind, {}});
        // The size is taken after Enter, so it spans the container's own path and its children are
        // appended to that.
        frames_.push_back({key_.size(), kind == NodeKind::Array});
    }

    std::string key_;
    std::vector<Frame> frames_;
    std::vector<NodeRow> rows_;
    bool building_ = true;
};

// Runs `checker` over the text: the first rule it breaks, malformed text first.
Status CheckTreeText(std::string_view text, RuleChecker& checker) {
    // nlohmann's lexer takes a NUL byte for the end of input; JSON allows it nowhere.
    if (text.find('\0') != std::string_view::npos) {
        return MakeError(ErrorCode::MalformedJson, "malformed JSON: a raw NUL byte is not allowed");
    }
    const bool wellFormed = json::sax_parse(text.begin(), text.end(), &checker);
    if (!wellFormed) {
        return MakeError(ErrorCode::MalformedJson, "malformed JSON: " + checker.syntaxError());
    }
    // Rules are looked at after the whole text has parsed; a text that breaks both is refused for
    // its key, not its depth.
    if (!checker.keyProblem().empty()) return MakeError(ErrorCode::BadPath, checker.keyProblem());
    if (checker.deepestNode() > kMaxNodeDepth) {
        return MakeError(ErrorCode::BadPath,
                         "nesting too deep: a node would lie " + std::to_string(checker.deepestNode()) +
                             " segments below the root, the limit is " + std::to_string(kMaxNodeDepth));
    }
    return Ok{};
}

// Two rows share a key when an object repeats one: {"a":1,"a":2} makes two rows ending in "/a".
// The set holds views into the rows' strings, so the rows must stay unchanged while it lives.
bool HasRepeatedKey(const std::vector<NodeRow>& rows) {
    std::unordered_set<std::string_view> keys;
    keys.reserve(rows.size());
    for (const auto& row : rows) {
        if (!keys.insert(row.key).second) return true;
    }
    return false;
}

}  // namespace

Result<std::vector<NodeRow>> ParseTreeRows(std::string_view text, const std::string& baseKey,
                                           std::size_t baseDepth) {
    RowBuilder builder(baseDepth, baseKey);
    if (auto refused = CheckTreeText(text, builder); !refused) return refused.error();
    // An object that repeats a key keeps its last value: the parsed value says which rows remain.
    if (HasRepeatedKey(builder.rows())) return FlattenValue(baseKey, json::parse(text.begin(), text.end()));
    // rows() returns a reference to the builder's member, so without the move the whole vector
    // would be copied.
    return std::move(builder.rows());
}

Result<json> ParseTreeValue(std::string_view text, std::size_t baseDepth) {
    RuleChecker checker(baseDepth);
    if (auto refused = CheckTreeText(text, checker); !refused) return refused.error();
    try {
        // This second parse runs on text whose depth is already bounded; an exception from it
        // becomes a refusal, like any other malformed text.
        return json::parse(text.begin(), text.end());
    } catch (const json::exception& ex) {
        return MakeError(ErrorCode::MalformedJson, std::string("malformed JSON: ") + ex.what());
    }
}

}  // namespace ludo::service
