/*
 * Builds the common screen objects by layering one helper on another. MakeObject places and sizes
 * a bare object, MakePanel gives it a rounded filled shape, and the button and input field restyle
 * such a panel before adding their component. The functions return references to what the scene
 * created, so callers can go on adjusting it.
 */
#include "authoring.h"

#include "palette.h"
#include "sound_manager.h"

namespace scenes {

engine::GameObject& MakeObject(engine::Scene& scene, const std::string& name, Rect rect,
                               engine::GameObject* parent) {
    auto& o = scene.CreateObject(name, parent);
    o.SetPosition({rect.x, rect.y, 0});
    o.size = {rect.width, rect.height};
    return o;
}

engine::GameObject& MakePanel(engine::Scene& scene, const std::string& name, Rect rect, engine::Color fill,
                              engine::GameObject* parent, int layer) {
    auto& o = MakeObject(scene, name, rect, parent);
    o.appearance.shape = engine::Shape::RoundedRect;
    o.appearance.cornerRadius = 18;
    o.appearance.fill = fill;
    o.appearance.layer = layer;
    return o;
}

engine::Button& MakeButton(engine::Scene& scene, const std::string& name, Rect rect, const std::string& caption,
                           engine::Color fill, engine::GameObject* parent, int layer) {
    auto& o = MakePanel(scene, name, rect, fill, parent, layer);
    // Replaces the panel's fixed radius with one that follows the height: a button 100 units high
    // gets a radius of 40.
    o.appearance.cornerRadius = rect.height / 2.5f;
    o.appearance.stroke = palette::kPanelEdge;
    o.appearance.strokeWidth = 3;
    o.appearance.text = caption;
    o.appearance.textSize = 34;
    o.appearance.bold = true;
    // Derived from the fill, so changing a button's colour also updates its caption colour.
    o.appearance.textColor = palette::TextOn(fill);
    // No click action is attached here; the returned component is what the caller binds one to.
    return o.AddComponent<engine::Button>();
}

engine::Label& MakeLabel(engine::Scene& scene, const std::string& name, Rect rect, const std::string& text,
                         float textSize, engine::Color color, engine::GameObject* parent, int layer) {
    // Starts from the bare object rather than a panel, so no shape or fill is set behind the text.
    auto& o = MakeObject(scene, name, rect, parent);
    o.appearance.textSize = textSize;
    o.appearance.textColor = color;
    o.appearance.layer = layer;
    return o.AddComponent<engine::Label>(text);
}

engine::InputField& MakeInputField(engine::Scene& scene, const std::string& name, Rect rect,
                                   engine::KeyboardKind kind, const std::string& placeholder,
                                   engine::GameObject* parent, int layer) {
    // The fill is fixed, unlike a panel's or button's, so input fields look alike on each screen.
    auto& o = MakePanel(scene, name, rect, palette::kField, parent, layer);
    o.appearance.cornerRadius = 10;
    o.appearance.stroke = palette::kPanelEdge;
    o.appearance.strokeWidth = 2;
    o.appearance.textSize = 30;
    o.appearance.textAlign = engine::TextAlign::Left;
    return o.AddComponent<engine::InputField>(kind, placeholder);
}

SoundManager& MakeSoundHolder(engine::Scene& scene) {
    return scene.CreateObject("SoundManager").AddComponent<SoundManager>();
}

}  // namespace scenes
