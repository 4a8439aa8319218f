#include "scene.h"

#include "engine.h"

namespace engine {

Scene& Component::scene() const { return object_->scene(); }
Engine& Component::engine() const { return object_->scene().engine(); }
void Component::StartRoutine(std::string name, Routine routine) {
    scene().StartRoutine(std::move(name), std::move(routine));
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
    components_.push_back(&component);
    if (!authoring_) component.Awake();
}

void Scene::FinishAuthoring() {
    authoring_ = false;
    // Awake may add components (audio sources); those wake as they are added.
    const std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i) components_[i]->Awake();
}

template <class F>
void Scene::ForEachLive(F&& f) {
    // Components added during the pass wait for the next frame.
    const std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = components_[i];
        if (c->enabled && c->gameObject().activeInHierarchy()) f(*c);
    }
}

void Scene::StartPending() {
    ForEachLive([](Component& c) {
        if (!c.started_) {
            c.started_ = true;
            c.Start();
        }
    });
}

void Scene::UpdateAll() {
    ForEachLive([](Component& c) {
        if (c.started_) c.Update();
    });
}

void Scene::StartRoutine(std::string name, Routine routine) {
    routines_.Start(std::move(name), std::move(routine), engine_->time());
}

void Scene::ResumeRoutines() { routines_.Resume(engine_->time()); }

void Scene::ResumeAwaits() {
    // Handlers may await further operations; those are looked at from the next frame on.
    auto current = std::exchange(awaits_, {});
    std::vector<std::function<bool()>> waiting;
    for (auto& ended : current)
        if (!ended()) waiting.push_back(std::move(ended));
    waiting.insert(waiting.end(), std::make_move_iterator(awaits_.begin()), std::make_move_iterator(awaits_.end()));
    awaits_ = std::move(waiting);
}

void Scene::QuitAll() {
    for (Component* c : components_) c->OnApplicationQuit();
}

void Scene::Unload() {
    // Routines go first: their frames may refer to the objects and components below.
    routines_.CancelAll();
    awaits_.clear();
    for (Component* c : components_) c->OnDestroy();
    components_.clear();
    controller_ = nullptr;
    objects_.clear();
}

}  // namespace engine
