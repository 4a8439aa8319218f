/*
 * Reports an overlap between a body and another contact area when it begins. Step asks the scene
 * what moved and retests only those bodies, or rebuilds everything when an area moved or the scene
 * says its lists are stale. It compares the result with touching_, the sorted overlaps of the step
 * before, and tells the components of both objects about new pairs. An object's id must equal its
 * place in scene.objects(), and Reset must come between scenes because ids and shapes belong to
 * one scene.
 */
#include "contacts.h"

#include <algorithm>
#include <cmath>

#include "game_object.h"
#include "scene.h"

namespace engine {

namespace {
struct Bounds {
    float left, top, right, bottom;
};

Bounds BoxOf(const ContactTracker::Shape& s) {
    return {s.x - s.halfWidth, s.y - s.halfHeight, s.x + s.halfWidth, s.y + s.halfHeight};
}

// Touching edges do not count: neighbouring squares share an edge.
bool BoxesOverlap(const Bounds& a, const Bounds& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Finds the point of the box nearest to the circle's centre and compares squared distances, which
// needs no root. With radius 5 at (0, 0) and a box whose nearest corner is (3, 4), 9 + 16 is not
// less than 25, so a mere touch does not count.
bool CircleBox(const ContactTracker::Shape& circle, const ContactTracker::Shape& box) {
    const Bounds b = BoxOf(box);
    const float cx = std::clamp(circle.x, b.left, b.right);
    const float cy = std::clamp(circle.y, b.top, b.bottom);
    const float dx = circle.x - cx;
    const float dy = circle.y - cy;
    const float r = circle.radius;
    return dx * dx + dy * dy < r * r;
}

bool InContacts(const GameObject& o) { return o.contact() && o.activeInHierarchy(); }

// Inlined into the retest's loops, which run it for every candidate pair.
[[gnu::always_inline]] inline bool ShapesOverlap(const ContactTracker::Shape& a, const ContactTracker::Shape& b) {
    if (!a.circle && !b.circle) return BoxesOverlap(BoxOf(a), BoxOf(b));
    if (a.circle && b.circle) {
        const float dx = a.x - b.x;
        const float dy = a.y - b.y;
        const float r = a.radius + b.radius;
        return dx * dx + dy * dy < r * r;
    }
    return a.circle ? CircleBox(a, b) : CircleBox(b, a);
}
}  // namespace

// The object must have a contact area. A circle gets its radius as both half sizes, so that BoxOf
// gives its bounding box for the grid.
ContactTracker::Shape ContactTracker::ShapeOf(const GameObject& o) {
    const ContactArea& c = *o.contact();
    const bool circle = c.kind == ContactArea::Kind::Circle;
    return {o.position().x, o.position().y, circle ? c.radius : c.width / 2, circle ? c.radius : c.height / 2,
            c.radius, circle};
}

bool ContactTracker::Overlap(const Shape& a, const Shape& b) { return ShapesOverlap(a, b); }

bool Overlaps(const GameObject& a, const GameObject& b) {
    return ContactTracker::Overlap(ContactTracker::ShapeOf(a), ContactTracker::ShapeOf(b));
}

// With built_ false the next Step rebuilds the grid, which also empties the cells left here, and
// with touching_ empty it reports every overlap it finds as new.
void ContactTracker::Reset() {
    touching_.clear();
    movedBody_.clear();
    marked_.clear();
    bodyIds_.clear();
    bodyShapes_.clear();
    bodyIndex_.clear();
    areaIds_.clear();
    areaShapes_.clear();
    built_ = false;
}

// Gives the inclusive range of cells that the shape's bounding box meets. It needs a grid of at
// least one column and one row.
void ContactTracker::CellsOf(const Shape& s, int& left, int& top, int& right, int& bottom) const {
    const Bounds b = BoxOf(s);
    // Any rising map of positions to cells finds every overlap: a multiplication will do.
    auto column = [&](float x) { return std::clamp(static_cast<int>(std::floor((x - originX_) * perCell_)), 0, columns_ - 1); };
    auto row = [&](float y) { return std::clamp(static_cast<int>(std::floor((y - originY_) * perCell_)), 0, rows_ - 1); };
    left = column(b.left);
    right = column(b.right);
    top = row(b.top);
    bottom = row(b.bottom);
}

void ContactTracker::Rebuild(Scene& scene) {
    bodyIds_.clear();
    bodyShapes_.clear();
    areaIds_.clear();
    areaShapes_.clear();
    // One entry per object, since it is indexed by id; -1 marks what is not an active body.
    bodyIndex_.assign(scene.objects().size(), -1);
    for (const auto& o : scene.objects()) {
        if (!InContacts(*o)) continue;
        if (o->contact()->body) {
            bodyIndex_[static_cast<std::size_t>(o->id())] = static_cast<int>(bodyIds_.size());
            bodyIds_.push_back(o->id());
            bodyShapes_.push_back(ShapeOf(*o));
        } else {
            areaIds_.push_back(o->id());
            areaShapes_.push_back(ShapeOf(*o));
        }
    }
    for (auto& cell : cells_) cell.clear();
    columns_ = rows_ = 0;
    // Zero columns tell Retest that there is no grid to search.
    if (areaShapes_.empty()) return;
    // Cells as large as the largest area keep each area in at most four cells. Cells at the
    // edges take everything beyond them, so no position falls outside the grid.
    Bounds all = BoxOf(areaShapes_.front());
    // Starting at 1 keeps cell_ above zero even if every area is a point, since perCell_ divides
    // by it.
    float largest = 1;
    for (const Shape& a : areaShapes_) {
        const Bounds b = BoxOf(a);
        all = {std::min(all.left, b.left), std::min(all.top, b.top), std::max(all.right, b.right),
               std::max(all.bottom, b.bottom)};
        largest = std::max({largest, b.right - b.left, b.bottom - b.top});
    }
    constexpr int kMaxSide = 256;
    // Cells grow beyond the largest area when the areas spread far, which limits each side to
    // about 256 cells. In a flat row, areas 50 wide over 1000 units give cells of 50 and 20
    // columns; over 25600 units they give cells of 100 and 256 columns.
    cell_ = std::max({largest, (all.right - all.left) / kMaxSide, (all.bottom - all.top) / kMaxSide});
    perCell_ = 1 / cell_;
    originX_ = all.left;
    originY_ = all.top;
    columns_ = std::max(1, static_cast<int>(std::ceil((all.right - all.left) / cell_)));
    rows_ = std::max(1, static_cast<int>(std::ceil((all.bottom - all.top) / cell_)));
    cells_.resize(static_cast<std::size_t>(columns_ * rows_));
    for (std::size_t i = 0; i < areaShapes_.size(); ++i) {
        int l, t, r, b;
        CellsOf(areaShapes_[i], l, t, r, b);
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x) cells_[static_cast<std::size_t>(y * columns_ + x)].push_back(static_cast<int>(i));
    }
    // Queries count from 1, so a stamp of 0 means that no query has met the area yet.
    seen_.assign(areaShapes_.size(), 0);
    query_ = 0;
}

void ContactTracker::Retest(std::size_t index) {
    const Shape& body = bodyShapes_[index];
    const int id = bodyIds_[index];
    if (columns_ > 0) {
        ++query_;
        int l, t, r, b;
        CellsOf(body, l, t, r, b);
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x)
                for (int i : cells_[static_cast<std::size_t>(y * columns_ + x)]) {
                    // An area may lie in several of the cells the body meets; the stamp lets only
                    // the first meeting through, so that no pair is added twice.
                    if (std::exchange(seen_[static_cast<std::size_t>(i)], query_) == query_) continue;
                    if (ShapesOverlap(body, areaShapes_[static_cast<std::size_t>(i)]))
                        next_.push_back({id, false, areaIds_[static_cast<std::size_t>(i)]});
                }
    }
    for (std::size_t j = 0; j < bodyIds_.size(); ++j) {
        const int other = bodyIds_[j];
        if (j == index) continue;
        // A pair of two retested bodies is tested once, by the one that comes first.
        if (movedBody_[static_cast<std::size_t>(other)] && other < id) continue;
        if (!ShapesOverlap(body, bodyShapes_[j])) continue;
        // The smaller id goes first, so two bodies give the same pair whichever of them moved.
        next_.push_back({std::min(id, other), true, std::max(id, other)});
    }
}

void ContactTracker::Step(Scene& scene) {
    bool stale = false;
    const auto& moved = scene.TakeMoved(stale);
    // An area that moves leaves its cells: rebuild, as for any change of activity.
    bool bodyMoved = false;
    if (!stale && built_)
        for (const GameObject* o : moved)
            if (InContacts(*o)) (o->contact()->body ? bodyMoved : stale) = true;
    if (!stale && built_ && !bodyMoved) return;

    // Marks of the previous step are cleared as they were set: a steady step touches only
    // what moved.
    for (int id : marked_) movedBody_[static_cast<std::size_t>(id)] = 0;
    marked_.clear();
    movedBody_.resize(scene.objects().size(), 0);
    auto mark = [&](int id) {
        movedBody_[static_cast<std::size_t>(id)] = 1;
        marked_.push_back(id);
    };
    next_.clear();
    begun_.clear();
    const bool full = stale || !built_;
    if (full) {
        Rebuild(scene);
        built_ = true;
        for (int id : bodyIds_) mark(id);
        for (std::size_t i = 0; i < bodyIds_.size(); ++i) Retest(i);
    } else {
        // All shapes and marks are refreshed before the first retest, which reads those of the
        // other bodies too.
        for (const GameObject* o : moved) {
            if (!InContacts(*o)) continue;
            const auto index = static_cast<std::size_t>(bodyIndex_[static_cast<std::size_t>(o->id())]);
            bodyShapes_[index] = ShapeOf(*o);
            mark(o->id());
        }
        for (int id : marked_) Retest(static_cast<std::size_t>(bodyIndex_[static_cast<std::size_t>(id)]));
    }
    std::sort(next_.begin(), next_.end());
    if (full) {
        // Both lists must be sorted here; what is in next_ but not in touching_ has just begun.
        std::set_difference(next_.begin(), next_.end(), touching_.begin(), touching_.end(),
                            std::back_inserter(begun_));
        touching_.swap(next_);
    } else {
        // Overlaps of bodies that stood still stay as they were, so what began is what the
        // retest found and was not there; the moved bodies' pairs are then replaced.
        for (const Pair& p : next_)
            if (!std::binary_search(touching_.begin(), touching_.end(), p)) begun_.push_back(p);
        // A body that moves but stays on an area has its pair in both lists: it is not begun, is
        // dropped here and is put back by the merge. If the body left the area, only the dropping
        // happens.
        std::erase_if(touching_, [&](const Pair& p) {
            return movedBody_[static_cast<std::size_t>(p.body)] ||
                   (p.otherIsBody && movedBody_[static_cast<std::size_t>(p.other)]);
        });
        // Both sorted: one merge in place of an insertion per pair.
        merged_.clear();
        std::merge(touching_.begin(), touching_.end(), next_.begin(), next_.end(), std::back_inserter(merged_));
        touching_.swap(merged_);
    }
    const auto& objects = scene.objects();
    // Told only once touching_ is settled, the body's components before the other's; disabled
    // components hear nothing.
    for (const Pair& p : begun_) {
        GameObject& body = *objects[static_cast<std::size_t>(p.body)];
        GameObject& other = *objects[static_cast<std::size_t>(p.other)];
        for (const auto& c : body.components())
            if (c->enabled()) c->OnContactBegin(other);
        for (const auto& c : other.components())
            if (c->enabled()) c->OnContactBegin(body);
    }
}

}  // namespace engine
