/*
 * Checks which object a tap at a point reaches, and whether an object can be reached at all. Each
 * test places boxes, buttons or tokens in an empty scene and has LayOut turn it into a list of
 * placed objects. HitTest then goes from a point to an object, and ReachablePoint from an object
 * to a point that hits it. Layers decide what lies on top, while tokens follow extra rules for
 * shared squares and for the margin round a lone token.
 */
#include <gtest/gtest.h>

#include "platform/engine/layout.h"
#include "support/engine_fixture.h"

namespace {

using testing_support::EngineTest;

// What a person can reach, as the front end and the scripted mode both ask it.
class LayoutTest : public EngineTest {
protected:
    void SetUp() override {
        engine_.RegisterScene("A", [](engine::Scene&) {});
        engine_.LoadSceneNow("A");
    }
    // x and y are the centre, not a corner: a box at 80 that is 60 wide covers 50 to 110. A plain
    // box has no Button, so it can stop a tap but is not itself reached by one.
    engine::GameObject& Box(const std::string& name, float x, float y, float w, float h, int layer,
                            engine::Shape shape = engine::Shape::Rect, std::uint8_t alpha = 255) {
        auto& o = engine_.activeScene()->CreateObject(name);
        o.SetPosition({x, y, 0});
        o.size = {w, h};
        o.appearance.shape = shape;
        o.appearance.fill = {10, 10, 10, alpha};
        o.appearance.layer = layer;
        return o;
    }
    engine::GameObject& Button(const std::string& name, float x, float y, float w, float h, int layer,
                               engine::Shape shape = engine::Shape::Rect) {
        auto& o = Box(name, x, y, w, h, layer, shape);
        o.AddComponent<engine::Button>();
        return o;
    }
    // Lays the scene out afresh on each call, so the answer follows changes made since the last
    // one.
    bool Reachable(const engine::GameObject& o) {
        return engine::ReachablePoint(engine::LayOut(*engine_.activeScene()), o).has_value();
    }
};

TEST_F(LayoutTest, AButtonIsReachableUnlessHiddenOrCoveredEverywhereByASolidPanel) {
    auto& open = Button("open", 100, 100, 80, 80, 1);
    auto& hidden = Button("hidden", 300, 100, 80, 80, 1);
    hidden.SetActive(false);
    auto& shaded = Button("shaded", 500, 100, 80, 80, 1);
    // An alpha of 150 lets the button show through but still stops taps, while the outline below
    // with alpha 0 lets them pass.
    Box("shade", 500, 100, 200, 200, 5, engine::Shape::Rect, 150);
    auto& halfCovered = Button("halfCovered", 100, 400, 100, 100, 1);
    // Covers x from 50 to 110 of a button that spans 50 to 150, and its full height, so only the
    // part right of 110 can be tapped.
    Box("strip", 80, 400, 60, 120, 5);
    auto& underOutline = Button("underOutline", 300, 400, 80, 80, 1);
    Box("outline", 300, 400, 200, 200, 5, engine::Shape::Rect, 0);  // see-through
    auto& underButton = Button("underButton", 500, 400, 80, 80, 1);
    Button("cover", 500, 400, 120, 120, 2);
    const struct {
        const engine::GameObject* object;
        bool reachable;
    } cases[] = {{&open, true},          {&hidden, false},       {&shaded, false},
                 {&halfCovered, true},   {&underOutline, true},  {&underButton, false}};
    for (const auto& c : cases) EXPECT_EQ(Reachable(*c.object), c.reachable) << c.object->name;
    // One layout serves both calls, so the point found must lead back to the same button.
    const auto layout = engine::LayOut(*engine_.activeScene());
    const auto point = engine::ReachablePoint(layout, halfCovered);
    ASSERT_TRUE(point);
    EXPECT_EQ(engine::HitTest(layout, *point), &halfCovered);
    EXPECT_GT(point->x, 110) << "right of the strip that covers its left part";
}

TEST_F(LayoutTest, TokensOnOneSpotAreFannedSoEachIsDrawnApart) {
    for (int i = 0; i < 4; ++i) Button("token" + std::to_string(i), 360, 640, 60, 60, 3, engine::Shape::Token);
    const auto layout = engine::LayOut(*engine_.activeScene());
    std::vector<std::pair<float, float>> centres;
    for (const auto& p : layout) {
        EXPECT_LT(p.scale, 1) << p.object->name;
        EXPECT_FALSE(p.lone) << p.object->name;
        centres.emplace_back(p.centre.x, p.centre.y);
    }
    // unique drops only equal neighbours, so the centres are sorted first to bring any two equal
    // ones together.
    std::sort(centres.begin(), centres.end());
    EXPECT_EQ(std::unique(centres.begin(), centres.end()), centres.end()) << "no two drawn at one point";
}

// A board as the game authors it: squares beneath, tokens above, each token carrying a
// square-sized select button that takes taps only while its token is offered.
class TokenTapTest : public LayoutTest {
protected:
    // Side of a board square and of a token's select button. It is wider than the 36 of the token
    // drawn on it, so taps beside the drawing still count.
    static constexpr float kSquare = 44;
    // Returns the select button, not the token. The button is the token's child, one layer above
    // it and on the same centre, and it is the object whose name the tests expect back.
    engine::GameObject& Token(const std::string& name, float x, float y, bool offered) {
        auto& token = Box(name, x, y, 36, 36, 3, engine::Shape::Token);
        auto& select = engine_.activeScene()->CreateObject(name + "Button", &token);
        select.SetPosition({x, y, 0});
        select.size = {kSquare, kSquare};
        select.appearance.layer = 4;
        select.AddComponent<engine::Button>().interactable = offered;
        return select;
    }
    std::string Reached(float x, float y) {
        const auto* o = engine::HitTest(engine::LayOut(*engine_.activeScene()), {x, y});
        return o ? o->name : "nothing";
    }
};

TEST_F(TokenTapTest, ATapAnywhereOnASquareReachesTheFirstOfferedTokenStandingThere) {
    // Centres run 22, 66, 110 and so on, so the one at 198 covers 176 to 220. The tokens below
    // stand on such centres, which puts the taps at 177 and 219 just inside the first stack's
    // square.
    for (float x = 22; x < 720; x += kSquare) Box("square" + std::to_string(x), x, 638, kSquare, kSquare, 0);
    Token("stackA1", 198, 638, false);  // fanned three: the first is not offered
    Token("stackA2", 198, 638, true);
    Token("stackA3", 198, 638, true);
    Token("stackB1", 374, 638, false);  // nobody offered: the first
    Token("stackB2", 374, 638, false);
    Token("lone", 550, 638, true);
    Token("loneLeft", 154, 638, false);  // next to the first stack's square
    // A lone token answers 40 from its centre but not 47. The margin is a square, not a circle:
    // the tap 40 left and 40 below still counts. A tap at 177 is only 23 from loneLeft, yet it
    // lies in the stack's square and goes to the stack.
    const struct {
        float x, y;
        const char* reaches;
    } cases[] = {
        {198, 638, "stackA2Button"},   {177, 617, "stackA2Button"},  {219, 659, "stackA2Button"},
        {205, 645, "stackA2Button"},   {374, 638, "stackB1Button"},  {395, 659, "stackB1Button"},
        {550, 638, "loneButton"},      {550 + 40, 638, "loneButton"}, {550 - 40, 638 + 40, "loneButton"},
        {550 + 47, 638, "nothing"},    {550, 638 - 47, "nothing"},    {154 - 40, 638, "loneLeftButton"},
        {176 - 1, 638, "loneLeftButton"}, {177, 638, "stackA2Button"},  // the square beats a margin
        {240, 638, "nothing"} /* no margin round a stack */,
    };
    for (const auto& c : cases) EXPECT_EQ(Reached(c.x, c.y), c.reaches) << c.x << "," << c.y;
    
    const auto layout = engine::LayOut(*engine_.activeScene());
    EXPECT_FALSE(engine::ReachablePoint(layout, *engine_.Find("stackA3Button"))) << "its square chooses stackA2";
    EXPECT_TRUE(engine::ReachablePoint(layout, *engine_.Find("stackA2Button")));
}

TEST_F(TokenTapTest, WhereLoneTokensMarginsMeetAnOfferedOneWinsThenTheNearest) {
    Token("left", 300, 300, false);
    Token("right", 370, 300, true);
    Token("upper", 300, 500, false);
    Token("lower", 300, 588, false);
    // x 332 lies outside both squares, 32 from left and 38 from right, and the offered token wins
    // although it is farther away. With neither offered, y 535 is 35 from upper and 53 from lower,
    // and y 553 is the reverse.
    const struct {
        float x, y;
        const char* reaches;
    } cases[] = {{332, 300, "rightButton"}, {300, 535, "upperButton"}, {300, 553, "lowerButton"}};
    for (const auto& c : cases) EXPECT_EQ(Reached(c.x, c.y), c.reaches) << c.x << "," << c.y;
}

TEST_F(TokenTapTest, APanelAboveTheBoardKeepsTheTokensSquaresAndMarginsFromTaps) {
    Token("covered", 300, 300, true);
    // Covers 270 to 330, more than the token's square of 278 to 322. The tap at 328 is in the
    // margin but under the shade; the one at 340 is past the shade and still within the margin.
    Box("shade", 300, 300, 60, 60, 9, engine::Shape::Rect, 150);
    const struct {
        float x, y;
        const char* reaches;
    } cases[] = {{300, 300, "nothing"}, {300 + 28, 300, "nothing"}, {300 + 40, 300, "coveredButton"}};
    for (const auto& c : cases) EXPECT_EQ(Reached(c.x, c.y), c.reaches) << c.x << "," << c.y;
}

}  // namespace
