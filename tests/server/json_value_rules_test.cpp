/*
 * Runs a table of JSON texts through ParseTreeValue and checks that each one is either parsed or
 * refused with the expected code and message. The table covers nesting depth, characters banned
 * from keys, and malformed text, including which error is reported when a text breaks two rules.
 */
#include <gtest/gtest.h>

#include <optional>

#include "server/core/json_value_rules.h"

namespace ludo::service {
namespace {

struct RuleCase {
    std::string name;
    std::string text;
    // Levels already above the value, which count towards the nesting limit: 30 nested arrays at
    // base 2 pass, 31 are refused.
    std::size_t baseDepth;
    // Without a refusal the text must parse, and messageFragment is not looked at.
    std::optional<ErrorCode> refusal;
    std::string messageFragment;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class TreeValueRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(TreeValueRules, ParsesOrRefusesWithTheRule) {
    const auto& c = GetParam();
    auto parsed = ParseTreeValue(c.text, c.baseDepth);
    if (!c.refusal) {
        ASSERT_TRUE(parsed.ok()) << parsed.error().message;
        // The plain library parse is the reference: the rules may refuse a value but must not
        // change it.
        EXPECT_EQ(parsed.value(), nlohmann::json::parse(c.text));
        return;
    }
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().code, *c.refusal);
    EXPECT_NE(parsed.error().message.find(c.messageFragment), std::string::npos) << parsed.error().message;
}

// Nested(2, true) is "[[]]"; unclosed it is "[[", which is malformed at any depth.
std::string Nested(std::size_t depth, bool closed) {
    return std::string(depth, '[') + (closed ? std::string(depth, ']') : std::string());
}

// Malformed text takes precedence over a broken rule: 100000 unclosed brackets give MalformedJson,
// while the closed ones give BadPath. NulAfterValue passes its length of 4 because a plain literal
// would end at the NUL and leave the valid text 123.
INSTANTIATE_TEST_SUITE_P(
    Values, TreeValueRules,
    ::testing::Values(
        RuleCase{"Record", R"({"name":"a\"b\\c","email":"x@y.z","userid":"u1"})", 2, std::nullopt, ""},
        RuleCase{"Scalar", "42", 31, std::nullopt, ""}, RuleCase{"NullDeletes", "null", 2, std::nullopt, ""},
        RuleCase{"DeepestAllowed", Nested(30, true), 2, std::nullopt, ""},
        RuleCase{"OneTooDeep", Nested(31, true), 2, ErrorCode::BadPath, "nesting too deep"},
        RuleCase{"VeryDeepClosed", Nested(100000, true), 0, ErrorCode::BadPath, "nesting too deep"},
        RuleCase{"VeryDeepUnclosed", Nested(100000, false), 0, ErrorCode::MalformedJson, "malformed JSON"},
        RuleCase{"DotInKey", R"({"a.b":1})", 0, ErrorCode::BadPath, "'.'"},
        RuleCase{"SlashInNestedKey", R"({"a":{"b/c":1}})", 0, ErrorCode::BadPath, "'/'"},
        RuleCase{"EmptyKey", R"({"":1})", 0, ErrorCode::BadPath, "empty"},
        RuleCase{"TrailingComma", "[1,]", 0, ErrorCode::MalformedJson, "malformed JSON"},
        RuleCase{"TrailingGarbage", "{} x", 0, ErrorCode::MalformedJson, "malformed JSON"},
        RuleCase{"Empty", "", 0, ErrorCode::MalformedJson, "malformed JSON"},
        RuleCase{"NulAfterValue", std::string("123\0", 4), 0, ErrorCode::MalformedJson, "NUL"},
        RuleCase{"MalformedWinsOverBadKey", R"({"a.b":)", 0, ErrorCode::MalformedJson, "malformed JSON"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace ludo::service
