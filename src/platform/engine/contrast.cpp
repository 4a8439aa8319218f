/*
 * Measures the contrast between colours, picks or darkens colours by that measure, and flattens
 * translucent ones.
 */
#include "contrast.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

double Linear(std::uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

}  // namespace

double RelativeLuminance(Color c) { return 0.2126 * Linear(c.r) + 0.7152 * Linear(c.g) + 0.0722 * Linear(c.b); }

double ContrastRatio(Color a, Color b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter: white and
    // black give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color MoreContrasting(Color background, Color a, Color b) {
    return ContrastRatio(a, background) >= ContrastRatio(b, background) ? a : b;
}

Color DarkenedToContrast(Color c, Color background, double ratio) {
    // Each step takes 4 percent and rounds down, 99 to 95 to 91; the step limit ends the loop when
    // the ratio is out of reach.
    for (int step = 0; step < 100 && ContrastRatio(c, background) < ratio; ++step)
        c = {static_cast<std::uint8_t>(c.r * 0.96), static_cast<std::uint8_t>(c.g * 0.96),
             static_cast<std::uint8_t>(c.b * 0.96), c.a};
    return c;
}

Color Blend(Color bottom, Color top) {
    const double alpha = top.a / 255.0;
    auto mix = [alpha](std::uint8_t under, std::uint8_t over) {
        return static_cast<std::uint8_t>(std::lround(under * (1 - alpha) + over * alpha));
    };
    return {mix(bottom.r, top.r), mix(bottom.g, top.g), mix(bottom.b, top.b), 255};
}

}  // namespace engine
