/*
 * Turns the scene's visible objects into a list from bottom to top and works out from it which
 * object a tap reaches and where a given object can be tapped. LayOut must run first, since the
 * other functions judge by its order and by its fanning of tokens that share a spot. Fanning
 * shifts and shrinks the shape that Contains tests, while taps on tokens go by the object's own
 * position and size. ReachablePoint asks HitTest about each point it tries, so the two agree.
 */
#include "layout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>

#include "ui.h"

namespace engine {
namespace {

// The search starts at the object itself, so a token is its own ancestor, and a button below it
// counts as part of it.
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
        // With y pointing down, the minus before the cosine puts the first token at the top, and
        // the rest follow clockwise: of five, the second sits at about (0.29, -0.09).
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
    // Rounding lets tokens a fraction of a unit apart share a spot: x of 99.8 and 100.3 both give
    // 100.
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
            // Two tokens of diameter 40 move 12 units to either side and shrink to 0.66.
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
    // A fully transparent rectangle lets taps through to what lies beneath.
    return (shape == Shape::Rect || shape == Shape::RoundedRect) && o.appearance.fill.a > 0;
}

bool Tappable(const GameObject& o) { return o.GetComponent<Button>() || o.GetComponent<InputField>(); }

// Narrower than Tappable: a button that refuses taps at the moment still catches them, but gives
// way to one that accepts.
bool TakesTaps(const GameObject& o) {
    const auto* button = o.GetComponent<Button>();
    return button && button->AcceptsTap();
}

// A token's button covers its square: its own area around where the token stands, unfanned.
bool OnSquare(const GameObject& o, Point canvas, float margin) {
    return std::abs(canvas.x - o.position().x) <= o.size.width / 2 + margin &&
           std::abs(canvas.y - o.position().y) <= o.size.height / 2 + margin;
}

float Margin(const GameObject& o) { return std::min(o.size.width, o.size.height) / 2; }

// Tokens at one spot stand on the same step of one track when they are one colour, so the
// first offered moves exactly as any other would.
const GameObject* ChosenAtSpot(const std::vector<Placement>& layout, const GameObject* token) {
    const GameObject* first = nullptr;
    const GameObject* firstTaking = nullptr;
    for (const auto& p : layout) {
        if (!p.token || !Tappable(*p.object)) continue;
        if (std::lround(p.token->position().x) != std::lround(token->position().x) ||
            std::lround(p.token->position().y) != std::lround(token->position().y))
            continue;
        if (!first || p.token->id() < TokenAncestor(first)->id()) first = p.object;
        if (TakesTaps(*p.object) && (!firstTaking || p.token->id() < TokenAncestor(firstTaking)->id()))
            firstTaking = p.object;
    }
    // With token 7 refusing and token 9 accepting, 9 is chosen; if both refuse, 7 is, so the tap
    // still ends at this spot.
    return firstTaking ? firstTaking : first;
}

}  // namespace

std::vector<Placement> LayOut(const Scene& scene) {
    std::vector<Placement> layout;
    for (const auto& o : scene.objects()) {
        if (!o->activeInHierarchy()) continue;
        layout.push_back({o.get(), {o->position().x, o->position().y}});
    }
    // The sort must be stable: within a layer the scene's own order decides what lies on top.
    std::stable_sort(layout.begin(), layout.end(), [](const Placement& a, const Placement& b) {
        return a.object->appearance.layer < b.object->appearance.layer;
    });
    const auto fans = FanTokens(layout);
    for (auto& p : layout) {
        p.token = TokenAncestor(p.object);
        // Objects outside a token look up null, which is no key in fans, and keep their place.
        // Parts of a token get its offset and scale, so they move with it.
        const auto fan = fans.find(p.token);
        if (fan == fans.end()) continue;
        p.centre.x += fan->second.offset.x;
        p.centre.y += fan->second.offset.y;
        p.scale = fan->second.scale;
        p.lone = false;
    }
    return layout;
}

bool Contains(const Placement& p, Point canvas) {
    const auto& o = *p.object;
    const float dx = canvas.x - p.centre.x;
    const float dy = canvas.y - p.centre.y;
    const float w = o.size.width * p.scale;
    const float h = o.size.height * p.scale;
    if (IsRound(o.appearance.shape)) {
        const float r = std::min(w, h) / 2;
        return dx * dx + dy * dy <= r * r;
    }
    return std::abs(dx) <= w / 2 && std::abs(dy) <= h / 2;
}

const GameObject* HitTest(const std::vector<Placement>& layout, Point canvas) {
    // Where the walk down from the top stopped: a lone token's margin lies beneath what is
    // above it and above what is beneath.
    std::size_t stop = 0;
    // The test comes before the decrement, so index 0 is visited and the unsigned counter ends the
    // loop without wrapping.
    for (std::size_t i = layout.size(); i-- > 0;) {
        const Placement& p = layout[i];
        const auto& o = *p.object;
        if (p.token) {
            // Being on the square settles the tap at once, though the object chosen may belong to
            // another token at the same spot.
            if (Tappable(o) && OnSquare(o, canvas, 0)) return ChosenAtSpot(layout, p.token);
            continue;
        }
        if (!Contains(p, canvas)) continue;
        if (Tappable(o)) return &o;
        if (BlocksTaps(o)) {
            // A blocker at index 5 leaves only 6 and up for the margin search; without one, stop
            // stays 0 and the whole list is searched.
            stop = i + 1;
            break;
        }
    }
    const GameObject* best = nullptr;
    bool bestTakes = false;
    float bestDistance = 0;
    for (std::size_t i = stop; i < layout.size(); ++i) {
        const Placement& p = layout[i];
        const auto& o = *p.object;
        // A lone 40 by 40 button has a margin of 20, so it is reached up to 40 units from its
        // centre along each axis. Fanned tokens get no margin.
        if (!p.token || !p.lone || !Tappable(o) || !OnSquare(o, canvas, Margin(o))) continue;
        const bool takes = TakesTaps(o);
        const float dx = canvas.x - o.position().x;
        const float dy = canvas.y - o.position().y;
        const float distance = dx * dx + dy * dy;
        // Accepting a tap outranks being near: a button that takes taps 30 units away beats a
        // refusing one at 10. Among equals the nearer wins, and squared distances are enough to
        // compare.
        if (!best || (takes && !bestTakes) || (takes == bestTakes && distance < bestDistance)) {
            best = &o;
            bestTakes = takes;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<Point> ReachablePoint(const std::vector<Placement>& layout, const GameObject& object) {
    const auto placed = std::find_if(layout.begin(), layout.end(), [&](const Placement& p) { return p.object == &object; });
    // An inactive object is not in the layout, so it has no reachable point.
    if (placed == layout.end()) return std::nullopt;
    // The centre first, then a grid over the tap area: part of it may lie under something else.
    Point centre = placed->centre;
    float halfWidth = object.size.width * placed->scale / 2;
    float halfHeight = object.size.height * placed->scale / 2;
    if (placed->token) {
        const float margin = placed->lone ? Margin(object) : 0;
        // HitTest judges tokens by their unfanned square, so the points to try must be spread over
        // that and not around the fanned centre.
        centre = {object.position().x, object.position().y};
        halfWidth = object.size.width / 2 + margin;
        halfHeight = object.size.height / 2 + margin;
    }
    constexpr int kSteps = 4;
    // The centre and a 9 by 9 grid make 82 points at most. The factor 0.95 keeps the outermost
    // inside the edge: a half width of 40 is tried up to 38.
    std::vector<Point> candidates{centre};
    for (int i = -kSteps; i <= kSteps; ++i)
        for (int j = -kSteps; j <= kSteps; ++j)
            candidates.push_back({centre.x + halfWidth * 0.95f * static_cast<float>(i) / kSteps,
                                  centre.y + halfHeight * 0.95f * static_cast<float>(j) / kSteps});
    // Of several tokens at one spot HitTest returns only the chosen one, so the others can end
    // without a point even when nothing covers them.
    for (const Point& point : candidates)
        if (HitTest(layout, point) == &object) return point;
    return std::nullopt;
}

}  // namespace engine
