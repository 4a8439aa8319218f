/*
 * Holds a scene's objects and drives their components and routines through the frames. Register
 * enters a new component among the unstarted; StartPending moves it to updating_, and to busy_ as
 * well if it is not idle without input, once it is enabled and its object shown. Flags and
 * counters kept by Register and the Note methods let StartPending and Idle skip walks when nothing
 * changed. FinishAuthoring has to come once the first objects are built, since components
 * registered before it are not woken until then.
 */
#include "scene.h"

#include <algorithm>

#include "engine.h"

namespace engine {

Scene& Component::scene() const { return object_->scene(); }
// Reached when a component has no Update of its own, or calls this one; UpdateAll then takes it
// off its lists after that call.
void Component::Update() { hasUpdate_ = false; }
void Component::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (object_) object_->scene().NoteActivityChanged(false);
}
void Component::StartRoutine(std::string_view name, Routine routine) {
    scene().StartRoutine(name, std::move(routine));
}

Scene::Scene(Engine& engine, std::string name)
    : engine_(&engine),
      name_(std::move(name)),
      routines_([&engine](const std::string& routine, const std::string& what) {
          engine.log().Error("Routine " + routine + " failed: " + what);
      }) {}

Scene::~Scene() { Unload(); }

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
    objects_.push_back(std::make_unique<GameObject>(*this, static_cast<int>(objects_.size()),
                                                    std::move(name), parent));
    return *objects_.back();
}

GameObject* Scene::Find(std::string_view name) const {
    for (const auto& o : objects_)
        if (o->name == name) return o.get();
    return nullptr;
}

void Scene::Register(Component& component) {
    component.order_ = components_.size();
    components_.push_back(&component);
    unstarted_.push_back(&component);
    ++component.gameObject().unstarted_;
    if (component.gameObject().activeInHierarchy()) ++unstartedShown_;
    startsMayBePending_ = true;
    if (!authoring_) component.Awake();
}

bool Scene::Live(const Component& c) const { return c.enabled_ && c.gameObject().activeInHierarchy(); }

void Scene::NoteMoved(GameObject& object) { moved_.push_back(&object); }

void Scene::NoteActivityChanged(bool contacts) {
    contactsStale_ |= contacts;
    startsMayBePending_ = true;
    ++activityVersion_;
}

const std::vector<GameObject*>& Scene::TakeMoved(bool& stale) {
    stale = std::exchange(contactsStale_, false);
    // The two vectors trade places to keep their storage; the returned one holds until the next
    // call.
    movedTaken_.swap(moved_);
    moved_.clear();
    for (GameObject* o : movedTaken_) o->moveNoted_ = false;
    return movedTaken_;
}

bool Scene::Idle() {
    if (contactsStale_ || !moved_.empty()) return false;
    if (startsMayBePending_) {
        if (unstartedShown_ > 0)
            for (const Component* c : unstarted_)
                if (Live(*c)) return false;
        // Nothing unstarted is live, so the walk is spared until a registration or a change of
        // activity sets the flag again.
        startsMayBePending_ = false;
    }
    for (const Component* c : busy_)
        if (Live(*c)) return false;
    return true;
}

void Scene::FinishAuthoring() {
    authoring_ = false;
    // Awake may add components (audio sources); those wake as they are added.
    const std::size_t count = components_.size();
    // By index, since an Awake that adds components can reallocate components_.
    for (std::size_t i = 0; i < count; ++i) components_[i]->Awake();
}

// startsMayBePending_ is cleared before the walk, so a component or a change of activity that a
// Start brings sets it again for the next frame.
void Scene::StartPending() {
    // Without a change of activity or a new component, what did not start stays unlive.
    if (!std::exchange(startsMayBePending_, false) || unstartedShown_ <= 0) return;
    // Components added during the pass wait for the next frame; so does one that an earlier
    // Start made live, as in a walk over every component in creation order.
    const std::size_t count = unstarted_.size();
    bool started = false;
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = unstarted_[i];
        if (!Live(*c)) continue;
        // A late starter goes to its place by order_: with 0, 2 and 5 in updating_, number 3 lands
        // between 2 and 5.
        c->started_ = true;
        started = true;
        --c->gameObject().unstarted_;
        --unstartedShown_;
        // Updated from this frame on, in creation order.
        updating_.insert(std::upper_bound(updating_.begin(), updating_.end(), c,
                                          [](const Component* a, const Component* b) { return a->order_ < b->order_; }),
                         c);
        c->Start();
        if (!c->IdleWithoutInput()) busy_.push_back(c);
    }
    if (started) std::erase_if(unstarted_, [](const Component* c) { return c->started_; });
}

void Scene::UpdateAll() {
    bool dropped = false;
    // A component added by an Update goes to components_ and unstarted_ only, so adding one does
    // not disturb this walk.
    for (Component* c : updating_) {
        if (!Live(*c)) continue;
        c->Update();
        dropped |= !c->hasUpdate_;
    }
    if (dropped) {
        std::erase_if(updating_, [](const Component* c) { return !c->hasUpdate_; });
        std::erase_if(busy_, [](const Component* c) { return !c->hasUpdate_; });
    }
}

void Scene::StartRoutine(std::string_view name, Routine routine) {
    routines_.Start(name, std::move(routine), engine_->time());
}

void Scene::ResumeRoutines() { routines_.Resume(engine_->time()); }

bool Scene::ResumeAwaits() {
    if (awaits_.empty()) return false;
    // Handlers may await further operations; those are looked at from the next frame on.
    auto current = std::exchange(awaits_, {});
    std::vector<std::function<bool()>> waiting;
    bool ran = false;
    for (auto& ended : current) {
        if (ended()) ran = true;
        else waiting.push_back(std::move(ended));
    }
    // Old ones keep their order ahead of new: of A, B and C, when B ends and its handler awaits D,
    // A, C and D remain.
    waiting.insert(waiting.end(), std::make_move_iterator(awaits_.begin()), std::make_move_iterator(awaits_.end()));
    awaits_ = std::move(waiting);
    return ran;
}

void Scene::QuitAll() {
    for (Component* c : components_) c->OnApplicationQuit();
}

void Scene::Unload() {
    // Routines go first: their frames may refer to the objects and components below.
    routines_.CancelAll();
    awaits_.clear();
    // OnDestroy runs while the objects still exist; the lists of plain pointers are emptied before
    // objects_ frees them.
    for (Component* c : components_) c->OnDestroy();
    components_.clear();
    unstarted_.clear();
    unstartedShown_ = 0;
    updating_.clear();
    busy_.clear();
    moved_.clear();
    movedTaken_.clear();
    controller_ = nullptr;
    objects_.clear();
}

}  // namespace engine
