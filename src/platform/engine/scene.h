#pragma once

#include <memory>
#include <string>
#include <string_view>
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
    bool IsRoutineRunning(const std::string& name) const { return routines_.IsRunning(name); }

    // The component whose fields `state` prints.
    void SetController(Component* controller) { controller_ = controller; }
    Component* controller() const { return controller_; }

    // Engine-driven lifecycle.
    void FinishAuthoring();
    void StartPending();
    void UpdateAll();
    void ResumeRoutines();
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
    Component* controller_ = nullptr;
    bool authoring_ = true;
};

}  // namespace engine
