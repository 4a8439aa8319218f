#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "appearance.h"
#include "component.h"
#include "geometry.h"

namespace engine {

class Scene;

// A 2D contact area centred on its object's position. Only objects marked as bodies look
// for overlaps; every other area is looked for (tokens are bodies, board squares not).
struct ContactArea {
    enum class Kind { Box, Circle } kind = Kind::Box;
    float width = 0;   // Box
    float height = 0;  // Box
    float radius = 0;  // Circle
    bool body = false;
};

class GameObject {
public:
    GameObject(Scene& scene, int id, std::string name, GameObject* parent);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    int id() const { return id_; }
    Scene& scene() const { return *scene_; }
    GameObject* parent() const { return parent_; }
    // In creation order.
    const std::vector<GameObject*>& children() const { return children_; }

    bool activeSelf() const { return active_; }
    // Inline: most calls set what already stands.
    void SetActive(bool active) {
        if (active != active_) ChangeActive(active);
    }
    // Itself and every parent active: what a person can see. Kept up to date by SetActive,
    // which is rarer than this question by far.
    bool activeInHierarchy() const { return activeInHierarchy_; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Moves and contact areas go through setters so that the scene knows what changed
    // since the last frame: contacts retest only that, and idle frames can be passed over.
    const Vec3& position() const { return position_; }
    void SetPosition(const Vec3& position) {
        if (!(position == position_)) Move(position);
    }
    const std::optional<ContactArea>& contact() const { return contact_; }
    void SetContact(std::optional<ContactArea> contact);

    std::string name;
    std::string tag = "Untagged";
    float rotation = 0;  // degrees about z
    Size size;
    Appearance appearance;

private:
    friend class Scene;
    void Attach(std::unique_ptr<Component> component);
    void ChangeActive(bool active);
    void Move(const Vec3& position);

    Scene* scene_;
    int id_;
    GameObject* parent_;
    std::vector<GameObject*> children_;
    void UpdateActiveInHierarchy();

    bool active_ = true;
    bool activeInHierarchy_ = true;
    bool moveNoted_ = false;  // already in the scene's list of moved objects
    int contactsBelow_ = 0;   // contact areas on this object and its descendants
    int unstarted_ = 0;       // its components not started yet
    Vec3 position_;
    std::optional<ContactArea> contact_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
