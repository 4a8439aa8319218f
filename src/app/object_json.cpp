/*
 * Reads live engine objects into JSON values without changing them. An object's optional keys are
 * left out when it lacks the component, while a missing scene is written as null.
 */
#include "object_json.h"

namespace app {

nlohmann::json ObjectJson(const engine::GameObject& object) {
    nlohmann::json j;
    j["name"] = object.name;
    j["active"] = object.activeSelf();
    j["visible"] = object.activeInHierarchy();
    j["position"] = {{"x", object.position().x}, {"y", object.position().y}, {"z", object.position().z}};
    j["rotation"] = object.rotation;
    // The first source found wins: a Label gives its text even when that is empty. The appearance
    // text counts only when there is neither a Label nor an InputField.
    if (const auto* label = object.GetComponent<engine::Label>()) j["text"] = label->text;
    else if (const auto* field = object.GetComponent<engine::InputField>()) j["text"] = field->text;
    else if (!object.appearance.text.empty()) j["text"] = object.appearance.text;
    if (const auto* button = object.GetComponent<engine::Button>()) {
        j["interactable"] = button->interactable;
        j["enabled"] = button->enabled();
    }
    return j;
}

nlohmann::json StateJson(const engine::Engine& engine) {
    nlohmann::json j = nlohmann::json::object();
    const auto* scene = engine.activeScene();
    j["scene"] = scene ? nlohmann::json(scene->name()) : nlohmann::json(nullptr);
    if (scene && scene->controller()) scene->controller()->WriteState(j);
    return j;
}

}  // namespace app
