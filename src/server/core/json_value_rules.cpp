/*
 * Parses JSON text in two passes over the same input. The first sends parse events to RuleChecker,
 * which builds no value and only records a syntax error, the first bad key and the greatest depth.
 * ParseTreeValue then reports these in that order, and only text that passes all three is parsed
 * again into a value.
 */
#include "json_value_rules.h"

#include <string>

#include "tree_path.h"

namespace ludo::service {
namespace {

using json = nlohmann::json;

// Walks the parse events only: it remembers the first broken tree rule and the deepest node.
class RuleChecker final : public nlohmann::json_sax<json> {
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

    // A bad key is noted but parsing goes on, because a syntax error further along must take
    // precedence. Later bad keys leave the first message in place.
    bool key(string_t& k) override {
        if (keyProblem_.empty()) {
            if (auto problem = SegmentProblem(k); !problem.empty()) {
                keyProblem_ = problem + " (key \"" + Printable(k) + "\")";
            }
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        syntaxError_ = ex.what();
        // Stops the parse, which makes sax_parse return false.
        return false;
    }

    const std::string& syntaxError() const { return syntaxError_; }
    const std::string& keyProblem() const { return keyProblem_; }
    std::size_t deepestNode() const { return deepest_; }

private:
    // A node's depth is the base plus the containers open around it. With base 2, {"a":{"b":1}}
    // puts the outer object at 2, the inner one at 3 and the number at 4.
    bool Value() {
        if (baseDepth_ + open_ > deepest_) deepest_ = baseDepth_ + open_;
        return true;
    }
    bool Open() {
        // The container counts as a node at its own depth, so it is recorded before open_ grows;
        // an empty object or array thus adds no level below itself.
        Value();
        ++open_;
        return true;
    }
    bool Close() {
        --open_;
        return true;
    }

    // Makes a key fit for an error message: at most 64 bytes, with control characters, quotes and
    // backslashes shown as '?', and "..." when it was cut.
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

}  // namespace

Result<json> ParseTreeValue(std::string_view text, std::size_t baseDepth) {
    // nlohmann's lexer takes a NUL byte for the end of input; JSON allows it nowhere.
    if (text.find('\0') != std::string_view::npos) {
        return MakeError(ErrorCode::MalformedJson, "malformed JSON: a raw NUL byte is not allowed");
    }
    RuleChecker checker(baseDepth);
    const bool wellFormed = json::sax_parse(text.begin(), text.end(), &checker);
    if (!wellFormed) {
        return MakeError(ErrorCode::MalformedJson, "malformed JSON: " + checker.syntaxError());
    }
    if (!checker.keyProblem().empty()) return MakeError(ErrorCode::BadPath, checker.keyProblem());
    // A node exactly at the limit is allowed. Checking here bounds the nesting of the value built
    // below.
    if (checker.deepestNode() > kMaxNodeDepth) {
        return MakeError(ErrorCode::BadPath,
                         "nesting too deep: a node would lie " + std::to_string(checker.deepestNode()) +
                             " segments below the root, the limit is " + std::to_string(kMaxNodeDepth));
    }
    try {
        // Builds the value; when a key occurs twice in one object, the last occurrence wins. The
        // catch turns a parser exception into an error value, as callers expect a Result.
        return json::parse(text.begin(), text.end());
    } catch (const json::exception& ex) {
        return MakeError(ErrorCode::MalformedJson, std::string("malformed JSON: ") + ex.what());
    }
}

}  // namespace ludo::service
