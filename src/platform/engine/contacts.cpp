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

Bounds BoxOf(const GameObject& o) {
    const ContactArea& c = *o.contact();
    const float hw = c.kind == ContactArea::Kind::Box ? c.width / 2 : c.radius;
    const float hh = c.kind == ContactArea::Kind::Box ? c.height / 2 : c.radius;
    return {o.position().x - hw, o.position().y - hh, o.position().x + hw, o.position().y + hh};
}

// Touching edges do not count: neighbouring squares share an edge.
bool BoxesOverlap(const Bounds& a, const Bounds& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool CircleBox(const GameObject& circle, const GameObject& box) {
    const Bounds b = BoxOf(box);
    const float cx = std::clamp(circle.position().x, b.left, b.right);
    const float cy = std::clamp(circle.position().y, b.top, b.bottom);
    const float dx = circle.position().x - cx;
    const float dy = circle.position().y - cy;
    const float r = circle.contact()->radius;
    return dx * dx + dy * dy < r * r;
}

bool InContacts(const GameObject& o) { return o.contact() && o.activeInHierarchy(); }
}  // namespace

bool Overlaps(const GameObject& a, const GameObject& b) {
    using K = ContactArea::Kind;
    const K ka = a.contact()->kind;
    const K kb = b.contact()->kind;
    if (ka == K::Box && kb == K::Box) return BoxesOverlap(BoxOf(a), BoxOf(b));
    if (ka == K::Circle && kb == K::Circle) {
        const float dx = a.position().x - b.position().x;
        const float dy = a.position().y - b.position().y;
        const float r = a.contact()->radius + b.contact()->radius;
        return dx * dx + dy * dy < r * r;
    }
    return ka == K::Circle ? CircleBox(a, b) : CircleBox(b, a);
}

void ContactTracker::Reset() {
    touching_.clear();
    movedBody_.clear();
    marked_.clear();
    bodies_.clear();
    areas_.clear();
    built_ = false;
}

void ContactTracker::CellsOf(const GameObject& o, int& left, int& top, int& right, int& bottom) const {
    const Bounds b = BoxOf(o);
    auto column = [&](float x) { return std::clamp(static_cast<int>(std::floor((x - originX_) / cell_)), 0, columns_ - 1); };
    auto row = [&](float y) { return std::clamp(static_cast<int>(std::floor((y - originY_) / cell_)), 0, rows_ - 1); };
    left = column(b.left);
    right = column(b.right);
    top = row(b.top);
    bottom = row(b.bottom);
}

void ContactTracker::Rebuild(Scene& scene) {
    bodies_.clear();
    areas_.clear();
    for (const auto& o : scene.objects()) {
        if (!InContacts(*o)) continue;
        (o->contact()->body ? bodies_ : areas_).push_back(o.get());
    }
    for (auto& cell : cells_) cell.clear();
    columns_ = rows_ = 0;
    if (areas_.empty()) return;
    // Cells as large as the largest area keep each area in at most four cells. Cells at the
    // edges take everything beyond them, so no position falls outside the grid.
    Bounds all = BoxOf(*areas_.front());
    float largest = 1;
    for (const GameObject* a : areas_) {
        const Bounds b = BoxOf(*a);
        all = {std::min(all.left, b.left), std::min(all.top, b.top), std::max(all.right, b.right),
               std::max(all.bottom, b.bottom)};
        largest = std::max({largest, b.right - b.left, b.bottom - b.top});
    }
    constexpr int kMaxSide = 256;
    cell_ = std::max({largest, (all.right - all.left) / kMaxSide, (all.bottom - all.top) / kMaxSide});
    originX_ = all.left;
    originY_ = all.top;
    columns_ = std::max(1, static_cast<int>(std::ceil((all.right - all.left) / cell_)));
    rows_ = std::max(1, static_cast<int>(std::ceil((all.bottom - all.top) / cell_)));
    cells_.resize(static_cast<std::size_t>(columns_ * rows_));
    for (std::size_t i = 0; i < areas_.size(); ++i) {
        int l, t, r, b;
        CellsOf(*areas_[i], l, t, r, b);
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x) cells_[static_cast<std::size_t>(y * columns_ + x)].push_back(static_cast<int>(i));
    }
    seen_.assign(areas_.size(), 0);
    query_ = 0;
}

void ContactTracker::Retest(GameObject& body, const std::vector<char>& retested) {
    if (columns_ > 0) {
        ++query_;
        int l, t, r, b;
        CellsOf(body, l, t, r, b);
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x)
                for (int i : cells_[static_cast<std::size_t>(y * columns_ + x)]) {
                    if (std::exchange(seen_[static_cast<std::size_t>(i)], query_) == query_) continue;
                    GameObject& area = *areas_[static_cast<std::size_t>(i)];
                    if (Overlaps(body, area)) next_.push_back({body.id(), false, area.id()});
                }
    }
    for (GameObject* other : bodies_) {
        if (other == &body) continue;
        // A pair of two retested bodies is tested once, by the one that comes first.
        if (retested[static_cast<std::size_t>(other->id())] && other->id() < body.id()) continue;
        if (!Overlaps(body, *other)) continue;
        const bool first = body.id() < other->id();
        next_.push_back({first ? body.id() : other->id(), true, first ? other->id() : body.id()});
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
    auto mark = [&](const GameObject& o) {
        movedBody_[static_cast<std::size_t>(o.id())] = 1;
        marked_.push_back(o.id());
    };
    next_.clear();
    if (stale || !built_) {
        Rebuild(scene);
        built_ = true;
        for (GameObject* b : bodies_) mark(*b);
    } else {
        for (const GameObject* o : moved)
            if (InContacts(*o)) mark(*o);
        // Overlaps of bodies that stood still stay as they were.
        for (const Pair& p : touching_)
            if (!movedBody_[static_cast<std::size_t>(p.body)] &&
                !(p.otherIsBody && movedBody_[static_cast<std::size_t>(p.other)]))
                next_.push_back(p);
    }
    // The pairs kept are in order already; only the retested ones need sorting in.
    const auto kept = static_cast<std::ptrdiff_t>(next_.size());
    for (GameObject* b : bodies_)
        if (movedBody_[static_cast<std::size_t>(b->id())]) Retest(*b, movedBody_);
    std::sort(next_.begin() + kept, next_.end());
    merged_.clear();
    std::merge(next_.begin(), next_.begin() + kept, next_.begin() + kept, next_.end(), std::back_inserter(merged_));
    next_.swap(merged_);

    begun_.clear();
    std::set_difference(next_.begin(), next_.end(), touching_.begin(), touching_.end(), std::back_inserter(begun_));
    touching_.swap(next_);
    const auto& objects = scene.objects();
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
