#pragma once

#include <set>
#include <utility>

namespace engine {

class GameObject;
class Scene;

bool Overlaps(const GameObject& a, const GameObject& b);

// Finds overlaps of body areas with every other active area and tells both sides of each
// overlap that was not there at the previous step.
class ContactTracker {
public:
    void Step(Scene& scene);
    void Reset() { touching_.clear(); }

private:
    std::set<std::pair<int, int>> touching_;  // object ids, body first
};

}  // namespace engine
