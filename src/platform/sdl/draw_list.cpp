/*
 * Turns a scene into the list of items to draw and sums up how they look. BuildDrawList lays the
 * scene out, lets ResolveText settle each object's text and state, and drops objects that have
 * nothing to show or tap. LookOf copies what decides an item's pixels into an ItemLook, and the
 * hash functions reduce such looks to 64-bit numbers. An item points into the scene and is good
 * only while its object lives; a look holds its own values and can outlast it.
 */
#include "draw_list.h"

#include "platform/engine/contrast.h"
#include "platform/engine/layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace sdl {
namespace {

constexpr engine::Color kPlaceholderColor{112, 112, 112, 255};
constexpr double kCaretBlinkSeconds = 0.5;
constexpr double kAnimationStep = 1.0 / 30;

// The appearance's own text is the starting point. An input field overrides it, and a label does
// so only when there is no field.
void ResolveText(DrawItem& item, const engine::InputField* field, const engine::Button* button,
                 const engine::InputField* focus, double time) {
    const engine::GameObject& o = *item.object;
    item.text = o.appearance.text;
    item.textColor = o.appearance.textColor;
    if (field) {
        item.editable = true;
        if (field->text.empty()) {
            item.text = field->placeholder;
            item.textColor = kPlaceholderColor;
            item.showsPlaceholder = true;
        } else {
            item.text = field->DisplayText();
        }
        // The caret shows in the first half of each one-second cycle, and only in the focused
        // field: at 3.2 s the remainder 0.2 is below 0.5 and it shows, at 3.7 s it does not.
        item.caretVisible = field == focus && std::fmod(time, 2 * kCaretBlinkSeconds) < kCaretBlinkSeconds;
    } else if (const auto* label = o.GetComponent<engine::Label>()) {
        item.text = label->text;
    }
    if (button && !item.text.empty()) {
        // Only captioned buttons show it: the board's select buttons are invisible by design.
        item.dimmed = !button->interactable || !button->enabled();
        // Greyed by the veil, still readable on it.
        if (item.dimmed)
            item.textColor = engine::MoreContrasting(engine::Blend(o.appearance.fill, kDisabledVeil),
                                                     {0, 0, 0, 255}, {255, 255, 255, 255});
    }
}

// A word at a time: every visible object is hashed twice a frame.
void MixWord(std::uint64_t& h, std::uint64_t word) {
    // The old hash is folded back in, so the order of the words matters: x and y swapped give
    // another result.
    h ^= word + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdull;
}

template <class T>
void Mix(std::uint64_t& h, const T& value) {
    // A wider type would not fit the word. Strings and colours have overloads of their own, which
    // are preferred to this template.
    static_assert(sizeof(T) <= 8);
    // Zeroed first, so that a type shorter than eight bytes leaves the rest of the word fixed.
    std::uint64_t word = 0;
    std::memcpy(&word, &value, sizeof(T));
    MixWord(h, word);
}

void Mix(std::uint64_t& h, const std::string& s) {
    // The length goes first because the tail is padded with zeros and could not show where the
    // text ends. Eleven bytes give the length, one full word and a tail of three; eight bytes
    // still mix a zero tail.
    MixWord(h, s.size());
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        MixWord(h, word);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, s.data() + i, s.size() - i);
    MixWord(h, tail);
}

void Mix(std::uint64_t& h, const engine::Color& c) {
    // One byte per channel, red highest: {112, 112, 112, 255} becomes 0x707070ff.
    MixWord(h, (std::uint64_t{c.r} << 24) | (std::uint64_t{c.g} << 16) | (std::uint64_t{c.b} << 8) | c.a);
}

}  // namespace

std::vector<DrawItem> BuildDrawList(const engine::Scene& scene, const engine::InputField* focus, double time,
                                    const engine::GameObject* pressed) {
    std::vector<DrawItem> items;
    const auto placements = engine::LayOut(scene);
    items.reserve(placements.size());
    for (const auto& placed : placements) {
        const engine::GameObject& o = *placed.object;
        DrawItem item;
        item.object = &o;
        item.centre = placed.centre;
        item.scale = placed.scale;
        const auto* button = o.GetComponent<engine::Button>();
        const auto* field = o.GetComponent<engine::InputField>();
        ResolveText(item, field, button, focus, time);
        // Needs ResolveText to have run, as that sets both dimmed and text. A greyed button or one
        // without a caption is not shaded while held.
        item.pressed = &o == pressed && !item.dimmed && button && !item.text.empty();
        const bool tappable = button || field;
        // An invisible button or field stays in the list; other objects with neither shape nor
        // text are dropped.
        if (o.appearance.shape == engine::Shape::None && item.text.empty() && !tappable) continue;
        // The tumbling die and the markers (rings) move by themselves while shown.
        const auto shape = o.appearance.shape;
        // Rounded down to whole steps, so the look changes at most 30 times a second: 0.05 s
        // becomes 1/30. Other items keep 0, so the passing of time alone does not change their
        // hash.
        if ((shape == engine::Shape::DieFace && o.appearance.variant == 0) || shape == engine::Shape::Ring)
            item.animationTime = std::floor(time / kAnimationStep) * kAnimationStep;
        items.push_back(std::move(item));
    }
    return items;
}

engine::Color BarsColour(const std::vector<DrawItem>& items) {
    constexpr engine::Color kBlack{0, 0, 0, 255};
    if (items.empty()) return kBlack;
    const DrawItem& first = items.front();
    const auto& o = *first.object;
    const auto shape = o.appearance.shape;
    // Rounded corners would leave the canvas corners uncovered.
    const bool square =
        shape == engine::Shape::Rect || (shape == engine::Shape::RoundedRect && o.appearance.cornerRadius == 0);
    // The centre may be off by less than half a unit, but the size must reach the full canvas.
    const bool covers = std::abs(first.centre.x - kCanvasWidth / 2) < 0.5f &&
                        std::abs(first.centre.y - kCanvasHeight / 2) < 0.5f && o.size.width >= kCanvasWidth &&
                        o.size.height >= kCanvasHeight;
    // The test above reads the plain size, so a turned or scaled item cannot count as covering the
    // canvas.
    if (!square || !covers || o.appearance.fill.a != 255 || o.rotation != 0 || first.scale != 1) return kBlack;
    return o.appearance.fill;
}

// Items are mixed in drawing order, so the same items stacked differently give another hash. An
// empty list gives the start value.
std::uint64_t HashDrawList(const std::vector<DrawItem>& items) {
    std::uint64_t h = 14695981039346656037ull;
    for (const auto& item : items) Mix(h, HashItem(item));
    return h;
}

// A new field of ItemLook must be filled here and listed in Fields(), or a change in it goes
// unnoticed.
ItemLook LookOf(const DrawItem& item) {
    const auto& o = *item.object;
    const auto& a = o.appearance;
    ItemLook l;
    // With the id in the look, two objects alike in all else are still told apart.
    l.id = o.id();
    l.x = item.centre.x;
    l.y = item.centre.y;
    l.scale = item.scale;
    l.rotation = o.rotation;
    l.width = o.size.width;
    l.height = o.size.height;
    l.shape = a.shape;
    l.fill = a.fill;
    l.stroke = a.stroke;
    l.textColor = item.textColor;
    l.strokeWidth = a.strokeWidth;
    l.cornerRadius = a.cornerRadius;
    l.textSize = a.textSize;
    l.variant = a.variant;
    l.layer = a.layer;
    l.textAlign = a.textAlign;
    l.text = item.text;
    l.bold = a.bold;
    // A button casts a shadow.
    l.button = o.GetComponent<engine::Button>() != nullptr;
    l.editable = item.editable;
    l.showsPlaceholder = item.showsPlaceholder;
    l.caretVisible = item.caretVisible;
    l.dimmed = item.dimmed;
    l.pressed = item.pressed;
    l.animationTime = item.animationTime;
    return l;
}

std::uint64_t Hash(const ItemLook& look) {
    std::uint64_t h = 14695981039346656037ull;
    // The fold runs through the tuple from left to right, and each field's type picks its Mix
    // overload.
    std::apply([&h](const auto&... field) { (Mix(h, field), ...); }, look.Fields());
    return h;
}

std::uint64_t HashItem(const DrawItem& item) { return Hash(LookOf(item)); }

}  // namespace sdl
