#pragma once

#include <string>

#include "geometry.h"

namespace engine {

// What an object looks like, described plainly so that the front end can draw it
// and the game never draws anything itself.
enum class Shape {
    None,         // draws nothing of its own (labels and fields still draw their text)
    Rect,
    RoundedRect,
    Circle,
    Ring,         // an outline circle of strokeWidth
    Star,         // a five-pointed star
    Triangle,     // pointing towards `variant`: 0 up, 1 right, 2 down, 3 left
    DieFace,      // a die showing `variant` pips (0 draws the tumbling die)
    Token,        // a playing piece: a disc with a rim, `text` as its number
};

enum class TextAlign { Center, Left };

struct Appearance {
    Shape shape = Shape::None;
    Color fill{255, 255, 255, 255};
    Color stroke{0, 0, 0, 0};
    float strokeWidth = 0;
    float cornerRadius = 0;
    int variant = 0;
    std::string text;  // fixed text of the object (labels and fields draw their own)
    float textSize = 32;
    Color textColor{20, 20, 20, 255};
    TextAlign textAlign = TextAlign::Center;
    bool bold = false;
    int layer = 0;     // drawing order: lower layers first, then creation order
};

}  // namespace engine
