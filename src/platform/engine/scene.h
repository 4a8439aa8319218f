#pragma once

#include <functional>
#include <memory>
#include <optional>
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

    void StartRoutine(std::string_view name, Routine routine);

    // The one way a scene's code awaits an asynchronous operation (an online read or write):
    // `handler(*op)` runs on the main thread, in the first frame in which `op->ended()` holds
    // (right after the frame's hand-over queue), and only while this scene lives. A scene that
    // unloads first drops the handler unheard, so the handler may capture its component's
    // `this` and the scene's objects. The scene keeps `op` alive until then.
    //     scene().Await(client.GetValue(path), [this](const auto& read) { ... });
    template <class Op, class Handler>
    void Await(std::shared_ptr<Op> op, Handler handler) {
        awaits_.push_back([op = std::move(op), handler = std::move(handler)]() mutable {
            if (!op->ended()) return false;
            handler(std::as_const(*op));
            return true;
        });
    }
    std::size_t awaiting() const { return awaits_.size(); }
    bool IsRoutineRunning(std::string_view name) const { return routines_.IsRunning(name); }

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
    // True when a handler ran.
    bool ResumeAwaits();
    void QuitAll();
    void Unload();

    // What changed since the contact pass last looked, for it to retest: an object with a
    // contact area that moved.
    void NoteMoved(GameObject& object);
    // `contacts`: whether the change can reach a contact area.
    void NoteActivityChanged(bool contacts);
    bool contactsStale() const { return contactsStale_; }
    // Changes whenever an object's activity or a component's enabled flag changes: what
    // watches who is shown looks again only then.
    std::uint64_t activityVersion() const { return activityVersion_; }
    // The objects moved since the last call (each once), and whether activity or contact
    // areas changed, which asks for a full retest.
    const std::vector<GameObject*>& TakeMoved(bool& stale);

    // True when the next frame can change nothing but what follows from the clock: no
    // component to start, no contact to retest, every updating component idle without
    // input. Routines are the engine's to ask about.
    bool Idle();
    // Whether activity, contact areas or a contact area's position changed since the
    // contact pass or Idle() last looked.
    bool Changed() const { return contactsStale_ || !moved_.empty() || startsMayBePending_; }
    // The earliest deadline of the routines, +infinity when none runs; nullopt when one
    // waits for the next frame or for a condition.
    std::optional<double> NextRoutineDeadline() const { return routines_.NextDeadline(); }

private:
    friend class GameObject;
    friend class Component;
    void Register(Component& component);
    bool Live(const Component& c) const;

    Engine* engine_;
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> components_;  // in creation order
    std::vector<Component*> unstarted_;   // in creation order
    std::vector<Component*> updating_;    // started, with an Update of their own, in creation order
    std::vector<Component*> busy_;        // those of updating_ that are not idle without input
    std::vector<GameObject*> moved_;
    std::vector<GameObject*> movedTaken_;
    bool contactsStale_ = true;
    std::uint64_t activityVersion_ = 0;
    bool startsMayBePending_ = true;
    // Components not started whose objects are shown: with none, none can start.
    int unstartedShown_ = 0;
    RoutineRunner routines_;
    std::vector<std::function<bool()>> awaits_;  // each true once its handler has run
    Component* controller_ = nullptr;
    GameObject* confirmTarget_ = nullptr;
    bool authoring_ = true;
};

}  // namespace engine
