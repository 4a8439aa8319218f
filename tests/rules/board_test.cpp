/*
 * Pins down how a colour's step count, the ring index and a square's name map onto one another. A
 * fixed table anchors a few names; the other tests sweep whole ranges and compare the functions
 * with each other, so a change to one conversion that leaves its counterpart behind fails here.
 * Steps count from 1 on a colour's own start square, while ring indices count from 0 at red's
 * start.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "rules/board.h"

namespace rules {
namespace {

struct SquareCase {
    Colour colour;
    std::int32_t steps;
    std::string name;
};

TEST(BoardTest, EachStepCountNamesItsSquare) {
    // Green starts at ring index 13, so 39 steps stand on 13 + 38 = 51, Block52, and step 40 wraps
    // to index 0, red's star. Step 57 is the last house; 58 lies past it and has the empty name.
    const SquareCase cases[] = {
        {Colour::Red, 0, "none"},         {Colour::Red, 1, "Star"},          {Colour::Red, 2, "Block2"},
        {Colour::Red, 9, "Star"},         {Colour::Red, 10, "Block10"},      {Colour::Red, 14, "Star"},
        {Colour::Red, 51, "Block51"},     {Colour::Red, 52, "RedHouse1"},    {Colour::Red, 57, "RedHouse6"},
        {Colour::Red, 58, ""},            {Colour::Green, 1, "Star"},        {Colour::Green, 2, "Block15"},
        {Colour::Green, 39, "Block52"},   {Colour::Green, 40, "Star"}, {Colour::Green, 41, "Block2"},     {Colour::Yellow, 3, "Block29"},
        {Colour::Yellow, 56, "YellowHouse5"}, {Colour::Blue, 51, "Block38"}, {Colour::Blue, 57, "BlueHouse6"},
    };
    for (const auto& [colour, steps, name] : cases) EXPECT_EQ(SquareName(colour, steps), name) << Id(colour) << " " << steps;
}

TEST(BoardTest, EachColourWalksFiftyOneDistinctRingSquaresEndingBeforeItsStart) {
    for (Colour c : kColours) {
        std::set<int> seen;
        for (std::int32_t s = 1; s <= kRingStepsPerColour; ++s) seen.insert(*RingIndexOf(c, s));
        EXPECT_EQ(seen.size(), 51u) << Id(c);
        EXPECT_EQ(*RingIndexOf(c, 1), StartIndex(c));
        // The square before the start is the one the colour never enters: it turns into its house there.
        EXPECT_FALSE(seen.count((StartIndex(c) + kRingLength - 1) % kRingLength)) << Id(c);
        EXPECT_FALSE(RingIndexOf(c, 0));
        EXPECT_FALSE(RingIndexOf(c, kRingStepsPerColour + 1));
    }
}

TEST(BoardTest, EightSafeSquaresAllNamedStarAndEveryOtherNameUnique) {
    std::set<std::string> names;
    int safe = 0;
    for (int i = 0; i < kRingLength; ++i) {
        if (IsSafe(i)) {
            ++safe;
            EXPECT_EQ(RingSquareName(i), kSafeSquareName);
        } else {
            // Stars stay out of the set because they share one name; a repeated name makes insert
            // return false.
            EXPECT_TRUE(names.insert(RingSquareName(i)).second) << i;
        }
    }
    // The set still holds the ring's names, so a house that repeats one of them fails too.
    for (Colour c : kColours)
        for (int n = 1; n <= kHomeColumn + 1; ++n) EXPECT_TRUE(names.insert(HouseSquareName(c, n)).second);
    EXPECT_EQ(safe, 8);
    for (Colour c : kColours) EXPECT_TRUE(IsSafe(StartIndex(c)));
}

TEST(BoardTest, TwoSquaresAreTheSameNumberExactlyWhenTheyHaveTheSameName) {
    struct Placed {
        Colour colour;
        std::int32_t steps;
    };
    // Step 0 and one step past the track are included, so the yards of all colours must share one
    // number. The stars must share one as well: a square number is not a ring index.
    std::vector<Placed> all;
    for (Colour c : kColours)
        for (std::int32_t s = 0; s <= kTrackLength + 1; ++s) all.push_back({c, s});
    for (const Placed& a : all)
        for (const Placed& b : all)
            ASSERT_EQ(SquareOf(a.colour, a.steps) == SquareOf(b.colour, b.steps),
                      SquareName(a.colour, a.steps) == SquareName(b.colour, b.steps))
                << Id(a.colour) << " " << a.steps << ", " << Id(b.colour) << " " << b.steps;
}

TEST(BoardTest, OnlyTheYardTheStarsAndBeyondTheTrackCaptureNobody) {
    for (Colour c : kColours)
        for (std::int32_t s = 0; s <= kTrackLength + 1; ++s) {
            const std::string name = SquareName(c, s);
            EXPECT_EQ(CapturesNobody(SquareOf(c, s)), name.empty() || name == kYardSquareName || name == kSafeSquareName)
                << Id(c) << " " << s;
        }
}

TEST(BoardTest, StepsOntoARingSquareAreTheStepsThatStandOnIt) {
    for (Colour c : kColours)
        for (int ring = 0; ring < kRingLength; ++ring) {
            const std::int32_t onto = StepsOnto(c, ring);
            // Green, starting at 13, would need 52 steps to reach index 12, one more than its 51
            // on the ring. RingIndexOf has no value there, so the comparison below is skipped.
            if (onto > kRingStepsPerColour) {
                EXPECT_EQ(ring, (StartIndex(c) + kRingLength - 1) % kRingLength) << Id(c);
                continue;
            }
            EXPECT_EQ(RingIndexOf(c, onto), ring) << Id(c) << " " << ring;
        }
}

}  // namespace
}  // namespace rules
