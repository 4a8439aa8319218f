#pragma once

#include <cstdint>
#include <vector>

namespace engine {

class GameObject;
class Scene;

bool Overlaps(const GameObject& a, const GameObject& b);

// Finds overlaps of body areas with every other active area and tells both sides of each
// overlap that was not there at the previous step. Only what moved since the previous step
// is retested; the areas that are not bodies stand in a grid, rebuilt when activity or a
// contact area changes or one of them moves. A steady step allocates nothing.
class ContactTracker {
public:
    void Step(Scene& scene);
    void Reset();

private:
    // One overlap, in the order its notification goes out: by body, a body's areas first.
    struct Pair {
        int body;
        bool otherIsBody;
        int other;
        friend auto operator<=>(const Pair&, const Pair&) = default;
    };
    void Rebuild(Scene& scene);
    void Retest(GameObject& body, const std::vector<char>& retested);
    void CellsOf(const GameObject& o, int& left, int& top, int& right, int& bottom) const;

    std::vector<GameObject*> bodies_;  // active, in object order
    std::vector<GameObject*> areas_;   // active, in object order
    // The grid of areas: each cell lists the indices (into areas_) of the areas it meets.
    float originX_ = 0, originY_ = 0, cell_ = 1;
    int columns_ = 0, rows_ = 0;
    std::vector<std::vector<int>> cells_;
    std::vector<std::uint32_t> seen_;  // per area: the query that last met it
    std::uint32_t query_ = 0;

    std::vector<Pair> touching_;  // sorted
    std::vector<Pair> next_;
    std::vector<Pair> merged_;
    std::vector<Pair> begun_;
    std::vector<char> movedBody_;  // by object id
    std::vector<int> marked_;      // the ids set in movedBody_
    bool built_ = false;
};

}  // namespace engine
