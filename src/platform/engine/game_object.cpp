/*
 * Keeps a tree of objects and the tallies the scene reads from it in step while objects are
 * switched, moved or given parts. Visibility is pushed down to the children and contact counts up
 * through the parents at the time of the change, so reading either needs no walk.
 */
#include "game_object.h"

#include "scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, int id, std::string objectName, GameObject* parent)
    : name(std::move(objectName)), scene_(&scene), id_(id), parent_(parent) {
    if (parent_) {
        parent_->children_.push_back(this);
        activeInHierarchy_ = parent_->activeInHierarchy_;
    }
}

void GameObject::UpdateActiveInHierarchy() {
    const bool now = active_ && (!parent_ || parent_->activeInHierarchy_);
    // Descendants depend on this value alone, so switching an object under a hidden parent ends
    // here.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    scene_->unstartedShown_ += now ? unstarted_ : -unstarted_;
    for (GameObject* child : children_) child->UpdateActiveInHierarchy();
}

void GameObject::ChangeActive(bool active) {
    active_ = active;
    UpdateActiveInHierarchy();
    scene_->NoteActivityChanged(contactsBelow_ > 0);
}

void GameObject::Move(const Vec3& position) {
    position_ = position;
    // Only a contact area's move can change what the next frame does; a marker or a dot
    // that moves is for the eye alone.
    if (contact_ && !std::exchange(moveNoted_, true)) scene_->NoteMoved(*this);
}

void GameObject::SetContact(std::optional<ContactArea> contact) {
    // Replacing a box by a circle gives 0, so the parents' counts stay right.
    const int change = (contact ? 1 : 0) - (contact_ ? 1 : 0);
    for (GameObject* o = this; o; o = o->parent_) o->contactsBelow_ += change;
    contact_ = contact;
    scene_->NoteActivityChanged(true);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    // Owner and engine are set before Register shows the component to the scene.
    component->object_ = this;
    component->engine_ = &scene_->engine();
    Component& ref = *component;
    components_.push_back(std::move(component));
    scene_->Register(ref);
}

}  // namespace engine
