#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game_object.h"
#include "routine.h"

namespace engine {

class Engine;

// One loaded scene: its objects, their components and the routines they started.
// Objects are referred to by plain pointers, valid for the scene's whole life.
class Scene {
public:
    Scene(Engine& engine, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    Engine& engine() const { return *engine_; }

    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    // The first object of that name, or nullptr.
    GameObject* Find(std::string_view name) const;
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

    void StartRoutine(std::string name, Routine routine);

    // The one way a scene's code awaits an asynchronous operation (an online read or write):
    // `handler(*op)` runs on the main thread, in the first frame in which `op->ended()` holds
    // (right after the frame's hand-over queue), and only while this scene lives. A scene that
    // unloads first drops the handler unheard, so the handler may capture its component's
    // `this` and the scene's objects. The scene keeps `op` alive until then.
    //     scene().Await(client.getValue(path), [this](const auto& read) { ... });
    template <class Op, class Handler>
    void Await(std::shared_ptr<Op> op, Handler handler) {
        awaits_.push_back([op = std::move(op), handler = std::move(handler)]() mutable {
            if (!op->ended()) return false;
            handler(std::as_const(*op));
            return true;
        });
    }
    std::size_t awaiting() const { return awaits_.size(); }
    bool IsRoutineRunning(const std::string& name) const { return routines_.IsRunning(name); }

    // The confirm key (Space, Enter) taps this object, when a person's tap could reach it.
    void BindConfirmKey(GameObject& object) { confirmTarget_ = &object; }
    GameObject* confirmTarget() const { return confirmTarget_; }

    // The component whose fields `state` prints.
    void SetController(Component* controller) { controller_ = controller; }
    Component* controller() const { return controller_; }

    // Engine-driven lifecycle.
    void FinishAuthoring();
    void StartPending();
    void UpdateAll();
    void ResumeRoutines();
    void ResumeAwaits();
    void QuitAll();
    void Unload();

private:
    friend class GameObject;
    void Register(Component& component);
    template <class F>
    void ForEachLive(F&& f);

    Engine* engine_;
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;  // in creation order
    RoutineRunner routines_;
    std::vector<std::function<bool()>> awaits_;  // each true once its handler has run
    Component* controller_ = nullptr;
    GameObject* confirmTarget_ = nullptr;
    bool authoring_ = true;
};

}  // namespace engine
