#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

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
    // Overrides never call this one: it tells the scene that the component has no Update.
    virtual void Update();
    virtual void OnContactBegin(GameObject& /*other*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDestroy() {}

    // True when Update, in a frame without input, changes nothing, or only what follows
    // from the clock alone, or only what may wait for the next frame that runs because no
    // frame reads it (no contact area, no other component does) and it dates what it
    // notices by Engine::noticeTime().
    // Headless drivers pass over frames in which nothing can change; a component that may
    // change something in any frame keeps the default. Asked once, when the component has
    // started: an answer that depends on its state is settled by the end of its Start.
    virtual bool IdleWithoutInput() const { return false; }

    // The scripted mode's `state` prints the fields a controller writes here.
    virtual void WriteState(nlohmann::json& /*out*/) const {}

    GameObject& gameObject() const { return *object_; }
    Scene& scene() const;
    Engine& engine() const { return *engine_; }

    // Starts a routine owned by this component's scene: it ends, at the latest, when the
    // scene unloads.
    void StartRoutine(std::string_view name, Routine routine);

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class Scene;
    GameObject* object_ = nullptr;
    Engine* engine_ = nullptr;  // its object's scene's, kept at hand: asked for every frame
    bool enabled_ = true;
    bool started_ = false;
    bool hasUpdate_ = true;  // until the base Update runs
    std::size_t order_ = 0;  // creation order within the scene
};

}  // namespace engine
