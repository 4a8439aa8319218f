#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "letterbox.h"
#include "platform/engine/engine.h"

namespace sdl {

// The veil over a button that takes no taps.
inline constexpr engine::Color kDisabledVeil{70, 72, 80, 165};

// One visible object as it is drawn this frame: where the engine's layout places it (tokens
// sharing a square are fanned out), how large, and the text it shows. Taps are resolved on the
// same layout, so a person taps exactly what they see.
struct DrawItem {
    const engine::GameObject* object = nullptr;
    Point centre;
    float scale = 1;          // fanned tokens shrink to fit their square
    std::string text;         // label, field or fixed text
    engine::Color textColor;
    bool editable = false;    // an input field: one line, clipped to its box
    bool showsPlaceholder = false;
    bool caretVisible = false;
    bool dimmed = false;      // a button that takes no taps: veiled, its text greyed
    bool pressed = false;     // a button held down under the pointer: shaded
    double animationTime = 0; // advances only for objects that animate by themselves
};

// Visible objects in drawing order: by layer, then creation order.
std::vector<DrawItem> BuildDrawList(const engine::Scene& scene, const engine::InputField* focus, double time,
                                    const engine::GameObject* pressed = nullptr);

// What the bars beside or above a letterboxed canvas show: the colour of the scene's
// backdrop (a first item that covers the whole canvas, opaque), else black.
engine::Color BarsColour(const std::vector<DrawItem>& items);

// Everything that decides an item's pixels, by value. Whether a frame draws an item again
// compares these, and the kept pixels of a part are keyed by their hashes: both read the one
// list of fields in Fields(), so they cannot disagree on what makes a look.
struct ItemLook {
    int id = 0;
    float x = 0, y = 0, scale = 1, rotation = 0, width = 0, height = 0;
    engine::Shape shape = engine::Shape::None;
    engine::Color fill, stroke, textColor;
    float strokeWidth = 0, cornerRadius = 0, textSize = 0;
    int variant = 0, layer = 0;
    engine::TextAlign textAlign = engine::TextAlign::Center;
    std::string text;
    bool bold = false, button = false, editable = false, showsPlaceholder = false, caretVisible = false,
         dimmed = false, pressed = false;
    double animationTime = 0;

    auto Fields() const {
        return std::tie(id, x, y, scale, rotation, width, height, shape, fill, stroke, textColor, strokeWidth,
                        cornerRadius, textSize, variant, layer, textAlign, text, bold, button, editable,
                        showsPlaceholder, caretVisible, dimmed, pressed, animationTime);
    }
    friend bool operator==(const ItemLook& a, const ItemLook& b) { return a.Fields() == b.Fields(); }
};

ItemLook LookOf(const DrawItem& item);
std::uint64_t Hash(const ItemLook& look);

// Changes whenever the item would look different.
std::uint64_t HashItem(const DrawItem& item);
// Changes whenever anything drawn would look different.
std::uint64_t HashDrawList(const std::vector<DrawItem>& items);

}  // namespace sdl
