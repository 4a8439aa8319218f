#include "draw_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <utility>

namespace sdl {
namespace {

constexpr engine::Color kPlaceholderColor{150, 150, 150, 255};
constexpr double kCaretBlinkSeconds = 0.5;
constexpr double kAnimationStep = 1.0 / 30;

const engine::GameObject* TokenAncestor(const engine::GameObject* o) {
    for (; o; o = o->parent())
        if (o->appearance.shape == engine::Shape::Token) return o;
    return nullptr;
}

void ResolveText(DrawItem& item, const engine::InputField* focus, double time) {
    const engine::GameObject& o = *item.object;
    item.text = o.appearance.text;
    item.textColor = o.appearance.textColor;
    if (const auto* field = o.GetComponent<engine::InputField>()) {
        item.editable = true;
        if (field->text.empty()) {
            item.text = field->placeholder;
            item.textColor = kPlaceholderColor;
            item.showsPlaceholder = true;
        } else {
            item.text = field->DisplayText();
        }
        item.caretVisible = field == focus && std::fmod(time, 2 * kCaretBlinkSeconds) < kCaretBlinkSeconds;
    } else if (const auto* label = o.GetComponent<engine::Label>()) {
        item.text = label->text;
    }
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

// Tokens standing at one spot are spread around it so each stays visible and tappable.
std::map<const engine::GameObject*, Fan> FanTokens(const std::vector<DrawItem>& items) {
    std::map<std::pair<long, long>, std::vector<const engine::GameObject*>> spots;
    for (const auto& item : items) {
        const auto& o = *item.object;
        if (o.appearance.shape != engine::Shape::Token) continue;
        spots[{std::lround(o.position().x), std::lround(o.position().y)}].push_back(&o);
    }
    std::map<const engine::GameObject*, Fan> fans;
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

template <class T>
void Mix(std::uint64_t& h, const T& value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
}

void Mix(std::uint64_t& h, const std::string& s) {
    Mix(h, s.size());
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
}

void Mix(std::uint64_t& h, const engine::Color& c) {
    Mix(h, c.r);
    Mix(h, c.g);
    Mix(h, c.b);
    Mix(h, c.a);
}

bool IsRound(engine::Shape shape) {
    return shape == engine::Shape::Circle || shape == engine::Shape::Ring || shape == engine::Shape::Token ||
           shape == engine::Shape::Star;
}

bool BlocksTaps(const engine::GameObject& o) {
    const auto shape = o.appearance.shape;
    return (shape == engine::Shape::Rect || shape == engine::Shape::RoundedRect) && o.appearance.fill.a > 0;
}

}  // namespace

std::vector<DrawItem> BuildDrawList(const engine::Scene& scene, const engine::InputField* focus, double time) {
    std::vector<DrawItem> items;
    for (const auto& o : scene.objects()) {
        if (!o->activeInHierarchy()) continue;
        DrawItem item;
        item.object = o.get();
        item.centre = {o->position().x, o->position().y};
        ResolveText(item, focus, time);
        // The tumbling die and the markers (rings) move by themselves while shown.
        const auto shape = o->appearance.shape;
        if ((shape == engine::Shape::DieFace && o->appearance.variant == 0) || shape == engine::Shape::Ring)
            item.animationTime = std::floor(time / kAnimationStep) * kAnimationStep;
        const bool tappable = o->GetComponent<engine::Button>() || o->GetComponent<engine::InputField>();
        if (o->appearance.shape == engine::Shape::None && item.text.empty() && !tappable) continue;
        items.push_back(std::move(item));
    }
    std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        return a.object->appearance.layer < b.object->appearance.layer;
    });
    const auto fans = FanTokens(items);
    if (!fans.empty()) {
        for (auto& item : items) {
            const engine::GameObject* token = TokenAncestor(item.object);
            const auto fan = fans.find(token);
            if (fan == fans.end()) continue;
            item.centre.x += fan->second.offset.x;
            item.centre.y += fan->second.offset.y;
            item.scale = fan->second.scale;
            item.tapRadius = std::min(token->size.width, token->size.height) * fan->second.scale / 2;
        }
    }
    return items;
}

std::uint64_t HashDrawList(const std::vector<DrawItem>& items) {
    std::uint64_t h = 14695981039346656037ull;
    for (const auto& item : items) Mix(h, HashItem(item));
    return h;
}

std::uint64_t HashItem(const DrawItem& item) {
    std::uint64_t h = 14695981039346656037ull;
    {
        const auto& o = *item.object;
        const auto& a = o.appearance;
        Mix(h, o.id());
        Mix(h, item.centre.x);
        Mix(h, item.centre.y);
        Mix(h, item.scale);
        Mix(h, o.rotation);
        Mix(h, o.size.width);
        Mix(h, o.size.height);
        Mix(h, a.shape);
        Mix(h, a.fill);
        Mix(h, a.stroke);
        Mix(h, a.strokeWidth);
        Mix(h, a.cornerRadius);
        Mix(h, a.variant);
        Mix(h, a.textSize);
        Mix(h, a.textAlign);
        Mix(h, a.bold);
        Mix(h, item.text);
        Mix(h, item.textColor);
        Mix(h, item.caretVisible);
        Mix(h, item.animationTime);
        Mix(h, a.layer);
    }
    return h;
}

bool Contains(const DrawItem& item, Point canvas) {
    const auto& o = *item.object;
    const float dx = canvas.x - item.centre.x;
    const float dy = canvas.y - item.centre.y;
    if (item.tapRadius > 0) return dx * dx + dy * dy <= item.tapRadius * item.tapRadius;
    const float w = o.size.width * item.scale;
    const float h = o.size.height * item.scale;
    if (IsRound(o.appearance.shape)) {
        const float r = std::min(w, h) / 2;
        return dx * dx + dy * dy <= r * r;
    }
    return std::abs(dx) <= w / 2 && std::abs(dy) <= h / 2;
}

const engine::GameObject* HitTest(const std::vector<DrawItem>& items, Point canvas) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!Contains(*it, canvas)) continue;
        const auto& o = *it->object;
        if (o.GetComponent<engine::Button>() || o.GetComponent<engine::InputField>()) return &o;
        if (BlocksTaps(o)) return nullptr;
    }
    return nullptr;
}

}  // namespace sdl
