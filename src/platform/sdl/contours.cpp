/*
 * Makes shape outlines as lists of points about (0, 0) and carries them to output pixels. The
 * outline functions work in canvas units and know no position; Placement then turns each point,
 * moves it to the centre and passes it through the letterbox. The inset changes only where the
 * points lie, not their number or order, so point i of an outline pairs with point i of its inset.
 */
#include "contours.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sdl {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kCornerSegments = 8;

}  // namespace

// With y pointing down, positive degrees turn clockwise on screen: local (1, 0) at 90 degrees
// lands at (0, 1), below the centre.
SDL_FPoint Placement::Apply(Point local) const {
    const float a = degrees * kPi / 180;
    const float c = std::cos(a), s = std::sin(a);
    const Point p{centre.x + local.x * c - local.y * s, centre.y + local.x * s + local.y * c};
    const Point px = box.ToPixels(p);
    return {px.x, px.y};
}

std::vector<SDL_FPoint> Placement::Apply(const std::vector<Point>& local) const {
    std::vector<SDL_FPoint> out;
    out.reserve(local.size());
    for (const auto& p : local) out.push_back(Apply(p));
    return out;
}

std::vector<Point> RoundedRectOutline(float halfWidth, float halfHeight, float radius, float inset) {
    const float hw = std::max(halfWidth - inset, 0.f), hh = std::max(halfHeight - inset, 0.f);
    // The radius may not exceed the shorter half side, or neighbouring arcs would cross. At radius
    // 0 each corner still gives nine equal points, so the count stays 36.
    const float r = std::clamp(radius - inset, 0.f, std::min(hw, hh));
    // The order must follow the angle below: corner 0 sweeps 0 to 90 degrees, which is the lower
    // right with y down.
    const Point corners[] = {{hw - r, hh - r}, {-(hw - r), hh - r}, {-(hw - r), -(hh - r)}, {hw - r, -(hh - r)}};
    std::vector<Point> out;
    out.reserve(4 * (kCornerSegments + 1));
    for (int corner = 0; corner < 4; ++corner) {
        for (int i = 0; i <= kCornerSegments; ++i) {
            const float a = (static_cast<float>(corner) + static_cast<float>(i) / kCornerSegments) * kPi / 2;
            out.push_back({corners[corner].x + r * std::cos(a), corners[corner].y + r * std::sin(a)});
        }
    }
    return out;
}

std::vector<Point> CircleOutline(float radius, float inset, int segments) {
    const float r = std::max(radius - inset, 0.f);
    std::vector<Point> out;
    out.reserve(static_cast<std::size_t>(segments));
    for (int i = 0; i < segments; ++i) {
        // The last point stops one step short of the full turn, so the first is not repeated.
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        out.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return out;
}

std::vector<Point> StarOutline(float radius, float inset) {
    // A point's tip moves in by more than the inset: about inset / sin(half the tip angle).
    const float outer = std::max(radius - inset * 2.6f, 0.f);
    const float inner = std::max(radius * 0.45f - inset * 1.2f, 0.f);
    std::vector<Point> out;
    for (int i = 0; i < 10; ++i) {
        const float r = i % 2 == 0 ? outer : inner;
        // Starts at the upper tip and steps 36 degrees, tips on even i and notches on odd.
        const float a = -kPi / 2 + static_cast<float>(i) * kPi / 5;
        out.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return out;
}

std::vector<Point> TriangleOutline(float halfWidth, float halfHeight, int direction, float inset) {
    const float hw = std::max(halfWidth - inset * 1.8f, 0.f), hh = std::max(halfHeight - inset * 1.8f, 0.f);
    // Pointing up, then turned a quarter per step of `direction` (up, right, down, left).
    const Point up[] = {{0, -hh}, {hw, hh}, {-hw, hh}};
    std::vector<Point> out;
    for (const auto& p : up) {
        // The second modulo brings negative directions into range: -1 becomes 3, left.
        switch (((direction % 4) + 4) % 4) {
            case 0: out.push_back(p); break;
            // A quarter turn swaps the axes, so the ratios stretch the result back into the same
            // box: the tip (0, -hh) becomes (hw, 0). The small floor avoids dividing by zero when
            // the inset eats a side.
            case 1: out.push_back({-p.y * hw / std::max(hh, 1e-3f), p.x * hh / std::max(hw, 1e-3f)}); break;
            case 2: out.push_back({p.x, -p.y}); break;
            default: out.push_back({p.y * hw / std::max(hh, 1e-3f), -p.x * hh / std::max(hw, 1e-3f)}); break;
        }
    }
    return out;
}

// A radius of 50 pixels gives 40 segments.
int SegmentsFor(float pixelRadius) { return std::clamp(static_cast<int>(pixelRadius * 0.8f), 16, 96); }

}  // namespace sdl
