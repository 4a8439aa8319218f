/*
 * Checks which object a tap at a given point of the laid-out board reaches, and what the match
 * does with it. The fixture holds a four-player match, lays out its active scene afresh for each
 * query and either names the object hit or taps it. Both tests roll first, so that tokens are on
 * offer, and then probe around a square.
 */
#include <gtest/gtest.h>

#include "match_fixture.h"
#include "platform/engine/layout.h"

namespace match::testing {
namespace {

// A thumb's tap on the real board: what a point on or near a square reaches, and what moves.
class ThumbTapTest : public ::testing::Test {
protected:
    MatchHarness h{4};
    const engine::GameObject* Reached(float x, float y) {
        return engine::HitTest(engine::LayOut(*h.engine().activeScene()), {x, y});
    }
    std::string NameReached(float x, float y) {
        const auto* o = Reached(x, y);
        return o ? o->name : "nothing";
    }
    void TapAt(float x, float y) {
        // The hit test yields a const object while the tap needs a mutable one. A miss is null and
        // fails here before it is used.
        auto* o = const_cast<engine::GameObject*>(Reached(x, y));
        ASSERT_TRUE(o) << x << "," << y;
        h.engine().Tap(*o);
        h.Frames(1);
    }
};

TEST_F(ThumbTapTest, ATapOnAStackOfOfferedTokensMovesTheLowestNumberedOne) {
    h.SetSteps(kRed, 2, 10);
    h.SetSteps(kRed, 4, 10);
    h.SetSteps(kGreen, 1, 1);  // an opponent on the next square but one
    h.SetTurn(kRed);
    h.RollAndOffer(3);
    ASSERT_TRUE(h.Offered(kRed, 2) && h.Offered(kRed, 4));
    const engine::Vec3 square = h.SquareOf(kRed, 10);
    // Tokens 2 and 4 share the square, and a point up to 21 units off centre on both axes must
    // still find token 2.
    for (const auto& [dx, dy] : {std::pair{0.f, 0.f}, {-21.f, -21.f}, {21.f, 21.f}, {21.f, -21.f}})
        EXPECT_EQ(NameReached(square.x + dx, square.y + dy), h.TokenButton(kRed, 2)) << dx << "," << dy;
    TapAt(square.x + 20, square.y - 20);
    h.Walk(3);
    EXPECT_EQ(h.Steps(kRed, 2), 13);
    EXPECT_EQ(h.Steps(kRed, 4), 10);
}

TEST_F(ThumbTapTest, ALoneTokenIsReachedFromAroundItsSquareAndOnlyAnOfferedOneMoves) {
    h.SetTurn(kRed);
    h.RollAndOffer(6);
    ASSERT_TRUE(h.Offered(kRed, 1));
    const engine::Vec3 seat = h.Find(h.TokenName(kRed, 1)).position();
    // The lower edge of the reach lies between 43 and 47 units from the centre.
    const struct {
        float dx, dy;
        bool reaches;
    } cases[] = {{0, 0, true}, {40, 0, true}, {-40, 40, true}, {0, -43, true}, {0, -47, false}};
    for (const auto& c : cases)
        EXPECT_EQ(NameReached(seat.x + c.dx, seat.y + c.dy) == h.TokenButton(kRed, 1), c.reaches)
            << c.dx << "," << c.dy;
    TapAt(seat.x - 38, seat.y + 38);
    h.Walk(1);
    EXPECT_EQ(h.Steps(kRed, 1), 1);
}

}  // namespace
}  // namespace match::testing
