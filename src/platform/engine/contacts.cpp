#include "contacts.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game_object.h"
#include "scene.h"

namespace engine {

namespace {
struct Bounds {
    float left, top, right, bottom;
};

Bounds BoxOf(const GameObject& o) {
    const ContactArea& c = *o.contact;
    const float hw = c.kind == ContactArea::Kind::Box ? c.width / 2 : c.radius;
    const float hh = c.kind == ContactArea::Kind::Box ? c.height / 2 : c.radius;
    return {o.position.x - hw, o.position.y - hh, o.position.x + hw, o.position.y + hh};
}

// Touching edges do not count: neighbouring squares share an edge.
bool BoxesOverlap(const Bounds& a, const Bounds& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool CircleBox(const GameObject& circle, const GameObject& box) {
    const Bounds b = BoxOf(box);
    const float cx = std::clamp(circle.position.x, b.left, b.right);
    const float cy = std::clamp(circle.position.y, b.top, b.bottom);
    const float dx = circle.position.x - cx;
    const float dy = circle.position.y - cy;
    const float r = circle.contact->radius;
    return dx * dx + dy * dy < r * r;
}
}  // namespace

bool Overlaps(const GameObject& a, const GameObject& b) {
    using K = ContactArea::Kind;
    const K ka = a.contact->kind;
    const K kb = b.contact->kind;
    if (ka == K::Box && kb == K::Box) return BoxesOverlap(BoxOf(a), BoxOf(b));
    if (ka == K::Circle && kb == K::Circle) {
        const float dx = a.position.x - b.position.x;
        const float dy = a.position.y - b.position.y;
        const float r = a.contact->radius + b.contact->radius;
        return dx * dx + dy * dy < r * r;
    }
    return ka == K::Circle ? CircleBox(a, b) : CircleBox(b, a);
}

void ContactTracker::Step(Scene& scene) {
    std::vector<GameObject*> bodies;
    std::vector<GameObject*> areas;
    for (const auto& o : scene.objects()) {
        if (!o->contact || !o->activeInHierarchy()) continue;
        (o->contact->body ? bodies : areas).push_back(o.get());
    }
    std::set<std::pair<int, int>> now;
    std::vector<std::pair<GameObject*, GameObject*>> begun;
    auto consider = [&](GameObject* body, GameObject* other) {
        if (!Overlaps(*body, *other)) return;
        const std::pair key{body->id(), other->id()};
        now.insert(key);
        if (!touching_.contains(key)) begun.emplace_back(body, other);
    };
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        for (GameObject* area : areas) consider(bodies[i], area);
        for (std::size_t j = i + 1; j < bodies.size(); ++j) consider(bodies[i], bodies[j]);
    }
    touching_ = std::move(now);
    for (auto [body, other] : begun) {
        for (const auto& c : body->components())
            if (c->enabled) c->OnContactBegin(*other);
        for (const auto& c : other->components())
            if (c->enabled) c->OnContactBegin(*body);
    }
}

}  // namespace engine
