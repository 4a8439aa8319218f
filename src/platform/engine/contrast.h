#pragma once

#include "geometry.h"

namespace engine {

// Relative luminance and contrast ratio as the accessibility guidelines define them: text
// wants 4.5:1 against what lies behind it, shapes that carry meaning 3:1.
double RelativeLuminance(Color c);
double ContrastRatio(Color a, Color b);

// Whichever of the two colours stands out more against `background`.
Color MoreContrasting(Color background, Color a, Color b);

// `c` darkened, keeping its hue, just enough to reach `ratio` against a lighter `background`.
Color DarkenedToContrast(Color c, Color background, double ratio);

// What `top` at its alpha gives over an opaque `bottom`.
Color Blend(Color bottom, Color top);

}  // namespace engine
