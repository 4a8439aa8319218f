/*
 * Checks that JSON text can become storage rows, and rows become text again, with the same bytes
 * as the longer route through a parsed value. Each test runs both routes on the same input and
 * compares them: ParseTreeRows() against ParseTreeValue() with FlattenValue(), SpliceText() and
 * AssembleText() against a dump. One list of tricky values serves both the test in memory and the
 * one that goes through each storage backend.
 */
#include "support/skip_unless_ci.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "server/core/json_value_rules.h"
#include "server/core/storage.h"
#include "test_storage.h"
#include "server/core/tree_path.h"
#include "server/core/tree_text.h"

namespace ludo::service {
namespace {

using nlohmann::json;

// What an answer carried when it was dumped from the assembled value.
std::string Dumped(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// Turns each row into one line, so two lists of rows compare equal whatever their order. Only key,
// kind and leaf text take part; a difference in write time would not show.
std::vector<std::string> Sorted(std::vector<NodeRow> rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.key + " " + std::to_string(static_cast<int>(row.kind)) + " " + row.leafJson);
    std::sort(out.begin(), out.end());
    return out;
}

// Values whose leaves are easy to store or splice wrongly.
const std::vector<std::string> kTrickyValues = {
    R"("\u00e9\u00E9 \ud83d\ude00 \u20ac")",                        // escapes for what is written raw
    R"("\u0000\u0001\u001f\u007f \b\f\n\r\t \" \\ \/")",           // control characters, short escapes
    "\"raw \xc3\xbc \xe2\x82\xac \xf0\x9f\x98\x80 \x7f\"",          // raw UTF-8 and DEL
    R"([18446744073709551615, -9223372036854775808, 9223372036854775807, 0, -0])",
    R"([18446744073709551616, -9223372036854775809])",                // past 64 bits: floats
    R"([1.0, -0.0, 1E5, 1e-7, 0.1, 2.5e+300, 123456789012345678901234567890])",
    R"({"a":{"b":{"c":{"d":[{"e":[[],{}]}]}}}})",
    R"({"o":{},"a":[],"n":[[]],"m":[{}],"z":null,"in":[null,null]})",
    R"([0,1,2,3,4,5,6,7,8,9,10,11,12])",                         // "10" sorts before "2" as a key
    R"({"a":1,"a!":2,"a~":3,"B":4,"\u00e4":5,"a":{"x":[1]},"\u00e4b":{"c":1}})",
    R"({"b":"\u00e4","a":{"k":"v","k":"w"}})",                    // repeated keys: the last one stays
    R"({"name":"N","withdraw":{"number":"017","coin":"10000"}})",
    "true", "false", "\"\"", "null", "{}", "[]",
};

// Within ludo, testing:: means the project's own namespace, so GoogleTest's has to be written with
// the leading colons.
class TrickyValues : public ::testing::TestWithParam<std::string> {};

TEST_P(TrickyValues, RowsFromOnePassMatchTheParsedValuesAndSpliceIntoItsText) {
    const std::string base = "/Users/u1";
    // The 2 is the number of segments in the base path, as path.size() is in the backend test
    // below. It lets the parser count depth from the root of the tree and not from the start of
    // this value.
    auto value = ParseTreeValue(GetParam(), 2);
    ASSERT_TRUE(value.ok()) << value.error().message;
    auto rows = ParseTreeRows(GetParam(), base, 2);
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    // The rows made from the parsed value are the reference for the rows made directly from the
    // text.
    EXPECT_EQ(Sorted(rows.value()), Sorted(FlattenValue(base, value.value())));
    for (const auto& row : rows.value()) {
        if (row.kind != NodeKind::Leaf) continue;
        // Stored text is the canonical dump of its value, so splicing it changes nothing.
        EXPECT_EQ(row.leafJson, json::parse(row.leafJson).dump()) << row.key;
        // Floats are left out because IsCanonicalLeaf() refuses them even when a dump would write
        // the same text: 1.5 is false in the table of LeafText below.
        if (!json::parse(row.leafJson).is_number_float()) {
            EXPECT_TRUE(IsCanonicalLeaf(row.leafJson)) << row.leafJson;
        }
    }
    // Both functions have to find the order themselves. In the array of thirteen numbers, sorting
    // by key would put element 10 before element 2.
    std::mt19937 shuffle(11);
    std::shuffle(rows->begin(), rows->end(), shuffle);
    EXPECT_EQ(SpliceText(base, rows.value()), Dumped(value.value()));  // spliced, not assembled
    EXPECT_EQ(AssembleText(base, rows.value()), Dumped(AssembleValue(base, rows.value())));
}

INSTANTIATE_TEST_SUITE_P(Values, TrickyValues, ::testing::ValuesIn(kTrickyValues));

TEST(TrickyValues, ABrokenRuleIsRefusedAsTheParsedValueIsRefused) {
    // The inputs fail for different reasons: broken syntax, forbidden keys, depth, a NUL inside a
    // string, text after the value and a number too large for a double. The forty brackets are
    // well-formed JSON, so only their depth can be at fault. The length of 5 keeps the NUL case
    // whole.
    for (const std::string& text : std::vector<std::string>{"{\"a\":", "[1,]", "{\"a.b\":1}", "{\"\":1}", std::string(40, '[') + std::string(40, ']'),
                                   std::string("\"a\0b\"", 5), "{\"x\":1} 2", "[1e400]"}) {
        const auto value = ParseTreeValue(text, 2);
        const auto rows = ParseTreeRows(text, "/Users/u1", 2);
        ASSERT_FALSE(value.ok()) << text;
        ASSERT_FALSE(rows.ok()) << text;
        // Code and message must both agree, so whoever sends the value cannot tell which of the
        // two parsers refused it.
        EXPECT_EQ(rows.error().code, value.error().code) << text;
        EXPECT_EQ(rows.error().message, value.error().message) << text;
    }
}

TEST(LeafText, OnlyTheTextADumpWouldWriteIsCanonical) {
    struct Case {
        std::string text;
        bool canonical;
    };
    std::vector<Case> cases = {
        {"null", true}, {"true", true}, {"0", true}, {"-1", true}, {"18446744073709551615", true},
        {"-9223372036854775808", true}, {R"("")", true}, {R"("\u001f\u0000\"\\\n")", true}, {"\"\xc3\xbc\"", true},
        {"-0", false}, {"01", false}, {"1.5", false}, {"18446744073709551616", false},
        {"-9223372036854775809", false}, {" 1", false}, {R"("\u00e9")", false}, {R"("\u001F")", false},
        {R"("\u000a")", false}, {R"("\/")", false}, {"\"\x01\"", false}, {"\"\xc3\"", false},
        {R"("a"b")", false}, {R"("\")", false}, {R"("\u00")", false}, {"", false}, {"nul", false}, {"[]", false},
    };
    // Long texts are passed over a word at a time: what is wrong in one must still be seen.
    const std::string run(21, 'x');
    // After the opening quote and 21 letters the odd text begins at offset 22, inside a group of
    // eight bytes and not on its edge, with plain text following. Here \xc3 lacks its second byte,
    // and \xed\xa0\x80 encodes a surrogate, which UTF-8 does not allow.
    for (const std::string& odd : {std::string("\x01"), std::string("\""), std::string("\xc3"), std::string("\xed\xa0\x80"),
                                   std::string("\\u00e9"), std::string("\\/")}) {
        cases.push_back({"\"" + run + odd + run + "\"", false});
    }
    cases.push_back({"\"" + run + "\xc3\xbc\\n\\u0001\x7f" + run + "\"", true});
    for (const auto& c : cases) EXPECT_EQ(IsCanonicalLeaf(c.text), c.canonical) << c.text;
}

TEST(AssembledText, RowsOfAnyShapeReadAsTheAssembledValueDoes) {
    using Rows = std::vector<NodeRow>;
    // Rows that parsing a value would not give, such as children below a leaf, repeated keys, gaps
    // in an array or leaf text that is not JSON. No expected text is listed: whatever
    // AssembleValue() makes of the rows is the right answer, so a new shape needs only its rows.
    const std::vector<Rows> shapes = {
        {},
        {{"/a", NodeKind::Leaf, "1"}, {"/a/b", NodeKind::Leaf, "2"}},             // below a leaf
        {{"/a/b/c", NodeKind::Leaf, "1"}, {"/a/d", NodeKind::Leaf, "2"}},         // no container rows
        {{"/a", NodeKind::Object, ""}, {"/a/b/c", NodeKind::Leaf, "1"}},          // one missing between
        {{"/a", NodeKind::Array, ""}, {"/a/x", NodeKind::Leaf, "1"}, {"/a/0", NodeKind::Leaf, "2"}},
        {{"/a", NodeKind::Array, ""}, {"/a/3", NodeKind::Leaf, "1"}, {"/a/1", NodeKind::Leaf, "2"}},  // holes
        {{"/a", NodeKind::Array, ""}, {"/a/01", NodeKind::Leaf, "1"}},
        {{"/a", NodeKind::Array, ""}, {"/a/99999999999", NodeKind::Leaf, "1"}},
        {{"/a", NodeKind::Object, ""}, {"/a/k", NodeKind::Leaf, "1"}, {"/a/k", NodeKind::Leaf, "2"}},
        {{"/a", NodeKind::Object, ""}, {"/a/\xff", NodeKind::Leaf, "1"}, {"/a/\xc3\xa4", NodeKind::Leaf, "\"\xc3\""}},
        {{"/a", NodeKind::Object, ""}, {"/a//b", NodeKind::Leaf, "1"}},
        {{"/a", NodeKind::Object, ""},
         {"/a/f", NodeKind::Leaf, "1.50"},
         {"/a/g", NodeKind::Leaf, "-0"},
         {"/a/h", NodeKind::Leaf, "garbage"},
         {"/a/i", NodeKind::Leaf, R"("\u00E9\/")"},
         {"/a/j", NodeKind::Leaf, " [1, {\"b\" : 2}] "},
         {"/a/k", NodeKind::Leaf, ""}},
        {{"/a", NodeKind::Object, ""}, {"/a/b", NodeKind::Object, ""}, {"/a/b!", NodeKind::Leaf, "1"},
         {"/a/b/c", NodeKind::Leaf, "2"}, {"/a/b0", NodeKind::Array, ""}, {"/a/b0/0", NodeKind::Leaf, "3"}},
    };
    for (const auto& rows : shapes) {
        EXPECT_EQ(AssembleText("/a", rows), Dumped(AssembleValue("/a", rows))) << Sorted(rows).size() << " rows";
    }
}

class TrickyValuesByBackend : public ::testing::TestWithParam<testing::Backend> {};

TEST_P(TrickyValuesByBackend, WhatIsStoredReadsBackAsTheTextTheValueDumpsTo) {
    // Asked before the storage is made: with an empty URL its constructor would still try to
    // connect, using libpq's defaults.
    if (auto why = testing::TestStorage::UnavailableReason(GetParam()); !why.empty()) LUDO_SKIP_UNLESS_CI(why);
    testing::TestStorage database(GetParam());
    auto storage = database.Open();
    // All values go to the same path in one database, so each replacement must also clear the rows
    // of the value before it. A row left behind would show up in the next text.
    for (const auto& text : kTrickyValues) {
        SCOPED_TRACE(text);
        auto value = ParseTreeValue(text, 2);
        ASSERT_TRUE(value.ok());
        const TreePath path{"Users", "u1"};
        auto rows = ParseTreeRows(text, PathKey(path), path.size());
        ASSERT_TRUE(rows.ok());
        ASSERT_TRUE(storage->ReplaceSubtree(path, rows.value()).ok());
        auto stored = storage->ReadSubtree(path);
        ASSERT_TRUE(stored.ok()) << stored.error().message;
        EXPECT_EQ(SpliceText(PathKey(path), stored.value()), Dumped(value.value()));
    }
}

// The last argument names the runs Sqlite and Postgres, where GoogleTest would otherwise number
// them.
INSTANTIATE_TEST_SUITE_P(Backends, TrickyValuesByBackend,
                         ::testing::Values(testing::Backend::Sqlite, testing::Backend::Postgres),
                         [](const auto& info) { return testing::BackendName(info.param); });

}  // namespace
}  // namespace ludo::service
