/*
 * Covers turning a JSON value into rows keyed by path, putting rows back together, and finding the
 * latest write time among them. Values first make the round trip through FlattenValue() and
 * AssembleValue(); the later tests pass hand-made rows straight in, to fix what happens when
 * container rows or times are missing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "server/core/tree_rows.h"

namespace ludo::service {
namespace {

using nlohmann::json;

class RowsRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(RowsRoundTrip, AssemblingTheRowsInAnyOrderGivesTheValueBack) {
    const auto value = json::parse(GetParam());
    auto rows = FlattenValue("/Users/u1", value);
    // A fixed seed makes a failure repeatable, and the shuffle shows that assembling does not lean
    // on the order FlattenValue() gives.
    std::mt19937 shuffle(7);
    std::shuffle(rows.begin(), rows.end(), shuffle);
    EXPECT_EQ(AssembleValue("/Users/u1", rows), value);
}

// The object with the key "0" must not come back as an array: the container's kind decides, not
// the look of its keys.
INSTANTIATE_TEST_SUITE_P(Values, RowsRoundTrip,
                         ::testing::Values(R"("text with \" and \\")", "0", "-1.5e300", "true", "{}", "[]",
                                           R"({"name":"n","withdraw":{"number":"017","coin":"10000"}})",
                                           R"([null, [], {}, [1, [2, [3]]], "x"])",
                                           R"({"0":"object, not array"})", R"({"a":null,"b":[null,null]})"));

TEST(Rows, NullHasNoRowsAndNoRowsReadAsNull) {
    EXPECT_TRUE(FlattenValue("/a", nullptr).empty());
    EXPECT_TRUE(AssembleValue("/a", {}).is_null());
}

// Neither /Users nor /Users/u1 has a row here; both objects are implied by the longer keys.
TEST(Rows, DescendantsWithoutAContainerRowFormAnObject) {
    const std::vector<NodeRow> rows{{"/Users/u1/name", NodeKind::Leaf, R"("n")"},
                                    {"/Users/u2/name", NodeKind::Leaf, R"("m")"}};
    EXPECT_EQ(AssembleValue("/Users", rows), json::parse(R"({"u1":{"name":"n"},"u2":{"name":"m"}})"));
}

// Of 5, unknown, 9 and 7 the answer is 9, which is neither the first nor the last row. Rows
// without a time are passed over, and if none has one there is no answer.
TEST(Rows, TheLatestWriteIsTheNewestKnownTimeOfAnyRow) {
    EXPECT_EQ(LatestWrite({}), std::nullopt);
    EXPECT_EQ(LatestWrite({{"/a", NodeKind::Object, "", std::nullopt}}), std::nullopt);
    EXPECT_EQ(LatestWrite({{"/a", NodeKind::Object, "", 5},
                           {"/a/b", NodeKind::Leaf, "1", std::nullopt},
                           {"/a/c", NodeKind::Leaf, "2", 9},
                           {"/a/d", NodeKind::Leaf, "3", 7}}),
              9);
}

TEST(Rows, AHugeIndexUnderAnArrayDoesNotAllocateIt) {
    const std::vector<NodeRow> rows{{"/a", NodeKind::Array, ""}, {"/a/99999999999", NodeKind::Leaf, "1"}};
    EXPECT_EQ(AssembleValue("/a", rows), json::parse(R"({"99999999999":1})"));
}

}  // namespace
}  // namespace ludo::service
