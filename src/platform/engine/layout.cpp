#include "layout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>

#include "ui.h"

namespace engine {
namespace {

const GameObject* TokenAncestor(const GameObject* o) {
    for (; o; o = o->parent())
        if (o->appearance.shape == Shape::Token) return o;
    return nullptr;
}

// Offsets of n tokens on one square, in units of the token's diameter.
std::vector<Point> FanOffsets(std::size_t n) {
    switch (n) {
        case 2: return {{-0.3f, 0}, {0.3f, 0}};
        case 3: return {{-0.25f, 0.2f}, {0.25f, 0.2f}, {0, -0.22f}};
        case 4: return {{-0.25f, -0.25f}, {0.25f, -0.25f}, {-0.25f, 0.25f}, {0.25f, 0.25f}};
        default: break;
    }
    std::vector<Point> offsets;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
        offsets.push_back({0.3f * static_cast<float>(std::sin(a)), -0.3f * static_cast<float>(std::cos(a))});
    }
    return offsets;
}

struct Fan {
    Point offset;
    float scale = 1;
};

std::map<const GameObject*, Fan> FanTokens(const std::vector<Placement>& layout) {
    std::map<std::pair<long, long>, std::vector<const GameObject*>> spots;
    for (const auto& p : layout) {
        const auto& o = *p.object;
        if (o.appearance.shape != Shape::Token) continue;
        spots[{std::lround(o.position().x), std::lround(o.position().y)}].push_back(&o);
    }
    std::map<const GameObject*, Fan> fans;
    for (const auto& [spot, tokens] : spots) {
        if (tokens.size() < 2) continue;
        const auto offsets = FanOffsets(tokens.size());
        const float scale = tokens.size() <= 4 ? 0.66f : 0.5f;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const float diameter = std::min(tokens[i]->size.width, tokens[i]->size.height);
            fans[tokens[i]] = {{offsets[i].x * diameter, offsets[i].y * diameter}, scale};
        }
    }
    return fans;
}

bool IsRound(Shape shape) {
    return shape == Shape::Circle || shape == Shape::Ring || shape == Shape::Token || shape == Shape::Star;
}

bool BlocksTaps(const GameObject& o) {
    const auto shape = o.appearance.shape;
    return (shape == Shape::Rect || shape == Shape::RoundedRect) && o.appearance.fill.a > 0;
}

bool Tappable(const GameObject& o) { return o.GetComponent<Button>() || o.GetComponent<InputField>(); }

}  // namespace

std::vector<Placement> LayOut(const Scene& scene) {
    std::vector<Placement> layout;
    for (const auto& o : scene.objects()) {
        if (!o->activeInHierarchy()) continue;
        layout.push_back({o.get(), {o->position().x, o->position().y}});
    }
    std::stable_sort(layout.begin(), layout.end(), [](const Placement& a, const Placement& b) {
        return a.object->appearance.layer < b.object->appearance.layer;
    });
    const auto fans = FanTokens(layout);
    if (fans.empty()) return layout;
    for (auto& p : layout) {
        const GameObject* token = TokenAncestor(p.object);
        const auto fan = fans.find(token);
        if (fan == fans.end()) continue;
        p.centre.x += fan->second.offset.x;
        p.centre.y += fan->second.offset.y;
        p.scale = fan->second.scale;
        p.tapRadius = std::min(token->size.width, token->size.height) * fan->second.scale / 2;
    }
    return layout;
}

bool Contains(const Placement& p, Point canvas) {
    const auto& o = *p.object;
    const float dx = canvas.x - p.centre.x;
    const float dy = canvas.y - p.centre.y;
    if (p.tapRadius > 0) return dx * dx + dy * dy <= p.tapRadius * p.tapRadius;
    const float w = o.size.width * p.scale;
    const float h = o.size.height * p.scale;
    if (IsRound(o.appearance.shape)) {
        const float r = std::min(w, h) / 2;
        return dx * dx + dy * dy <= r * r;
    }
    return std::abs(dx) <= w / 2 && std::abs(dy) <= h / 2;
}

const GameObject* HitTest(const std::vector<Placement>& layout, Point canvas) {
    for (auto it = layout.rbegin(); it != layout.rend(); ++it) {
        if (!Contains(*it, canvas)) continue;
        const auto& o = *it->object;
        if (Tappable(o)) return &o;
        if (BlocksTaps(o)) return nullptr;
    }
    return nullptr;
}

std::optional<Point> ReachablePoint(const std::vector<Placement>& layout, const GameObject& object) {
    const auto placed = std::find_if(layout.begin(), layout.end(), [&](const Placement& p) { return p.object == &object; });
    if (placed == layout.end()) return std::nullopt;
    // The centre first, then a grid over the tap area: part of it may lie under something else.
    const float halfWidth = placed->tapRadius > 0 ? placed->tapRadius : object.size.width * placed->scale / 2;
    const float halfHeight = placed->tapRadius > 0 ? placed->tapRadius : object.size.height * placed->scale / 2;
    constexpr int kSteps = 4;
    std::vector<Point> candidates{placed->centre};
    for (int i = -kSteps; i <= kSteps; ++i)
        for (int j = -kSteps; j <= kSteps; ++j)
            candidates.push_back({placed->centre.x + halfWidth * 0.95f * static_cast<float>(i) / kSteps,
                                  placed->centre.y + halfHeight * 0.95f * static_cast<float>(j) / kSteps});
    for (const Point& point : candidates)
        if (Contains(*placed, point) && HitTest(layout, point) == &object) return point;
    return std::nullopt;
}

}  // namespace engine
