#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "routine.h"

namespace engine {

class Engine;
class GameObject;
class Scene;

// Behaviour attached to an object. The engine calls these at fixed moments:
// Awake once the scene is authored (or at once when added later), Start in the first frame
// its object is active, Update once per frame, OnContactBegin when the object's contact
// area starts to overlap another's, OnApplicationQuit when the app quits, OnDestroy when
// the scene unloads.
class Component {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnContactBegin(GameObject& /*other*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDestroy() {}

    // The scripted mode's `state` prints the fields a controller writes here.
    virtual void WriteState(nlohmann::json& /*out*/) const {}

    GameObject& gameObject() const { return *object_; }
    Scene& scene() const;
    Engine& engine() const;

    // Starts a routine owned by this component's scene: it ends, at the latest, when the
    // scene unloads.
    void StartRoutine(std::string name, Routine routine);

    bool enabled = true;

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class Scene;
    GameObject* object_ = nullptr;
    bool started_ = false;
};

}  // namespace engine
