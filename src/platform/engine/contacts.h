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

    // A contact area where it stands, as the tests need it.
    struct Shape {
        float x, y;
        float halfWidth, halfHeight;  // a circle's are its radius
        float radius;
        bool circle;
    };
    static Shape ShapeOf(const GameObject& o);
    static bool Overlap(const Shape& a, const Shape& b);

private:
    // One overlap, in the order its notification goes out: by body, a body's areas first.
    struct Pair {
        int body;
        bool otherIsBody;
        int other;
        // The fields' order as one number (ids are never negative): sorting and searching
        // compare one integer instead of three fields.
        std::uint64_t Key() const {
            return (static_cast<std::uint64_t>(body) << 33) | (static_cast<std::uint64_t>(otherIsBody) << 32) |
                   static_cast<std::uint32_t>(other);
        }
        friend auto operator<=>(const Pair& a, const Pair& b) { return a.Key() <=> b.Key(); }
        friend bool operator==(const Pair& a, const Pair& b) { return a.Key() == b.Key(); }
    };
    void Rebuild(Scene& scene);
    // Retests bodies_[index] against the areas and the other bodies.
    void Retest(std::size_t index);
    void CellsOf(const Shape& s, int& left, int& top, int& right, int& bottom) const;

    // The active bodies and areas in object order, and where they stand, side by side: the
    // tests read these compact copies, never the objects. An area that moves rebuilds them.
    std::vector<int> bodyIds_;
    std::vector<Shape> bodyShapes_;
    std::vector<int> bodyIndex_;  // by object id: its place in bodyIds_, or -1
    std::vector<int> areaIds_;
    std::vector<Shape> areaShapes_;
    // The grid of areas: each cell lists the indices (into areas_) of the areas it meets.
    float originX_ = 0, originY_ = 0, cell_ = 1, perCell_ = 1;
    int columns_ = 0, rows_ = 0;
    std::vector<std::vector<int>> cells_;
    std::vector<std::uint32_t> seen_;  // per area: the query that last met it
    std::uint32_t query_ = 0;

    std::vector<Pair> touching_;  // sorted
    std::vector<Pair> next_;      // what the step's retest found
    std::vector<Pair> begun_;
    std::vector<Pair> merged_;    // the next touching_, swapped in
    std::vector<char> movedBody_;  // by object id
    std::vector<int> marked_;      // the ids set in movedBody_
    bool built_ = false;
};

}  // namespace engine
