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
    bool Reachable(const engine::GameObject& o) {
        return engine::ReachablePoint(engine::LayOut(*engine_.activeScene()), o).has_value();
    }
};

TEST_F(LayoutTest, AButtonIsReachableUnlessHiddenOrCoveredEverywhereByASolidPanel) {
    auto& open = Button("open", 100, 100, 80, 80, 1);
    auto& hidden = Button("hidden", 300, 100, 80, 80, 1);
    hidden.SetActive(false);
    auto& shaded = Button("shaded", 500, 100, 80, 80, 1);
    Box("shade", 500, 100, 200, 200, 5, engine::Shape::Rect, 150);
    auto& halfCovered = Button("halfCovered", 100, 400, 100, 100, 1);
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
    const auto layout = engine::LayOut(*engine_.activeScene());
    const auto point = engine::ReachablePoint(layout, halfCovered);
    ASSERT_TRUE(point);
    EXPECT_EQ(engine::HitTest(layout, *point), &halfCovered);
    EXPECT_GT(point->x, 110) << "right of the strip that covers its left part";
}

TEST_F(LayoutTest, TokensOnOneSpotAreFannedAndEachIsReachableWhereItIsDrawn) {
    std::vector<engine::GameObject*> tokens;
    for (int i = 0; i < 4; ++i) tokens.push_back(&Button("token" + std::to_string(i), 360, 640, 60, 60, 3, engine::Shape::Token));
    const auto layout = engine::LayOut(*engine_.activeScene());
    std::vector<std::pair<float, float>> centres;
    for (const auto& p : layout) {
        EXPECT_LT(p.scale, 1) << p.object->name;
        EXPECT_GT(p.tapRadius, 0) << p.object->name;
        centres.emplace_back(p.centre.x, p.centre.y);
    }
    std::sort(centres.begin(), centres.end());
    EXPECT_EQ(std::unique(centres.begin(), centres.end()), centres.end()) << "no two drawn at one point";
    for (const auto* token : tokens) {
        const auto point = engine::ReachablePoint(layout, *token);
        ASSERT_TRUE(point) << token->name;
        EXPECT_EQ(engine::HitTest(layout, *point), token);
    }
}

}  // namespace
