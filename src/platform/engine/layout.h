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
    float scale = 1;                    // fanned tokens shrink to fit their square
    const GameObject* token = nullptr;  // the token this is or is carried by
    bool lone = true;                   // no other token stands at the token's spot
};

// Visible objects in drawing order (by layer, then creation order); tokens standing at one
// spot are fanned out around it so each stays visible and tappable.
std::vector<Placement> LayOut(const Scene& scene);

bool Contains(const Placement& placement, Point canvas);

// The object a tap at this point reaches: the topmost button or input field under it, unless
// a solid panel above covers it. Null when nothing tappable is there.
// A token is too small for a thumb, so its button takes taps on its whole square (the
// button's own area around the token's spot, however the tokens there are fanned), and a lone
// token's also half a square further each way where nothing else takes the tap. A square
// holding several tokens gives the tap to the first authored of those whose button takes taps
// (the first of all when none does); where lone tokens' margins meet, one whose button takes
// taps wins, then the nearest.
const GameObject* HitTest(const std::vector<Placement>& layout, Point canvas);

// A point at which a tap reaches `object`, or none when it is hidden or covered everywhere.
std::optional<Point> ReachablePoint(const std::vector<Placement>& layout, const GameObject& object);

}  // namespace engine
