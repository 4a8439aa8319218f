#pragma once

#include <optional>
#include <vector>

#include "geometry.h"
#include "scene.h"

namespace engine {

// What a person sees and can reach: every visible object where it stands on the canvas this
// frame. The front end draws from it and turns a tap's point into a target with it; the
// scripted mode asks it too, so a replay can only do what a person can.
struct Placement {
    const GameObject* object = nullptr;
    Point centre;
    float scale = 1;      // fanned tokens shrink to fit their square
    float tapRadius = 0;  // a fanned token and what it carries take taps on its disc only
};

// Visible objects in drawing order (by layer, then creation order); tokens standing at one
// spot are fanned out around it so each stays visible and tappable.
std::vector<Placement> LayOut(const Scene& scene);

bool Contains(const Placement& placement, Point canvas);

// The object a tap at this point reaches: the topmost button or input field under it, unless
// a solid panel above covers it. Null when nothing tappable is there.
const GameObject* HitTest(const std::vector<Placement>& layout, Point canvas);

// A point at which a tap reaches `object`, or none when it is hidden or covered everywhere.
std::optional<Point> ReachablePoint(const std::vector<Placement>& layout, const GameObject& object);

}  // namespace engine
