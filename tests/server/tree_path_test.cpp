/*
 * Checks the rules for paths in the tree: which segments are accepted, how deep a path may go, how
 * text splits into segments and which keys lie below another key. The segment and splitting rules
 * run from tables of cases, the depth and the key range as single tests. No state is shared
 * between them.
 */
#include <gtest/gtest.h>

#include "server/core/tree_path.h"

namespace ludo::service {
namespace {

struct SegmentCase {
    std::string segment;
    std::string ruleFragment;  // empty: accepted
};

class SegmentRules : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentRules, AcceptsOrNamesTheBrokenRule) {
    const auto& c = GetParam();
    const auto problem = SegmentProblem(c.segment);
    // An accepted segment must give an empty problem. A refused one only has to contain the
    // fragment, so the wording around it can change without breaking the table.
    if (c.ruleFragment.empty()) {
        EXPECT_EQ(problem, "") << c.segment;
    } else {
        EXPECT_NE(problem.find(c.ruleFragment), std::string::npos) << "got: " << problem;
    }
}

// The limit counts bytes: 768 pass and 769 do not. The accented case shows that UTF-8 bytes above
// 0x7f are not taken for control characters. The explicit length of 5 keeps the NUL and the x
// after it in the string, which would otherwise end at "nul".
INSTANTIATE_TEST_SUITE_P(Segments, SegmentRules,
                         ::testing::Values(SegmentCase{"Users", ""}, SegmentCase{"withdraw", ""},
                                           SegmentCase{"a b-c_d", ""}, SegmentCase{"\xc3\xa9t\xc3\xa9", ""},
                                           SegmentCase{std::string(768, 'x'), ""},
                                           SegmentCase{std::string(769, 'x'), "at most 768 bytes"},
                                           SegmentCase{"", "must not be empty"}, SegmentCase{"a.b", "'.'"},
                                           SegmentCase{"$key", "'$'"}, SegmentCase{"a#", "'#'"},
                                           SegmentCase{"[0", "'['"}, SegmentCase{"0]", "']'"},
                                           SegmentCase{"a/b", "'/'"},
                                           SegmentCase{"tab\there", "control characters"},
                                           SegmentCase{std::string("nul\0x", 5), "control"},
                                           SegmentCase{"del\x7f", "control characters"}));

TEST(PathDepth, AcceptsThirtyOneSegmentsAndRefusesThirtyTwo) {
    EXPECT_TRUE(ValidatePath(TreePath(31, "a")).ok());
    const auto tooDeep = ValidatePath(TreePath(32, "a"));
    ASSERT_FALSE(tooDeep.ok());
    EXPECT_EQ(tooDeep.error().code, ErrorCode::BadPath);
    EXPECT_NE(tooDeep.error().message.find("depth"), std::string::npos);
}

struct SplitCase {
    std::string text;
    TreePath segments;
};

class PathSplitting : public ::testing::TestWithParam<SplitCase> {};

TEST_P(PathSplitting, IgnoresEmptySegments) { EXPECT_EQ(SplitPath(GetParam().text), GetParam().segments); }

INSTANTIATE_TEST_SUITE_P(Texts, PathSplitting,
                         ::testing::Values(SplitCase{"", {}}, SplitCase{"/", {}},
                                           SplitCase{"Users", {"Users"}},
                                           SplitCase{"/Users/u1/", {"Users", "u1"}},
                                           SplitCase{"Users//u1", {"Users", "u1"}}));

// The range runs from key + "/" up to, but not including, the end. "/Users/u1!" sorts before it
// because '!' is 0x21 and '/' is 0x2f; "/Users/u10" sorts after it because '0' is 0x30. The key
// itself is a prefix of the start and so falls below it.
TEST(PathKeys, SubtreeRangeHoldsDescendantsOnly) {
    const auto key = PathKey({"Users", "u1"});
    EXPECT_EQ(key, "/Users/u1");
    const auto end = SubtreeEnd(key);
    for (const std::string inside : {"/Users/u1/name", "/Users/u1/withdraw/coin"}) {
        EXPECT_TRUE(inside >= key + "/" && inside < end) << inside;
    }
    for (const std::string outside : {"/Users/u10", "/Users/u1!", "/Users/u2", "/Users/u1"}) {
        EXPECT_FALSE(outside >= key + "/" && outside < end) << outside;
    }
}

}  // namespace
}  // namespace ludo::service
