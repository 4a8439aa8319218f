#pragma once

#include <string>

#include "platform/engine/engine.h"

// Small builders for the objects every screen is made of, so that each scene's authoring
// reads as a list of what it holds.
namespace scenes {

struct Rect {
    float x, y, width, height;  // centre and size, in canvas units
};

engine::GameObject& MakeObject(engine::Scene& scene, const std::string& name, Rect rect,
                               engine::GameObject* parent = nullptr);

// A filled (rounded) box, used for backgrounds, panels and dialogs.
engine::GameObject& MakePanel(engine::Scene& scene, const std::string& name, Rect rect, engine::Color fill,
                              engine::GameObject* parent = nullptr, int layer = 0);

// A rounded button with a caption; `handler` is bound to its click.
engine::Button& MakeButton(engine::Scene& scene, const std::string& name, Rect rect, const std::string& caption,
                           engine::Color fill, engine::GameObject* parent = nullptr, int layer = 0);

engine::Label& MakeLabel(engine::Scene& scene, const std::string& name, Rect rect, const std::string& text,
                         float textSize, engine::Color color, engine::GameObject* parent = nullptr, int layer = 0);

engine::InputField& MakeInputField(engine::Scene& scene, const std::string& name, Rect rect,
                                   engine::KeyboardKind kind, const std::string& placeholder,
                                   engine::GameObject* parent = nullptr, int layer = 0);

class SoundManager;
// The scene's sound holder.
SoundManager& MakeSoundHolder(engine::Scene& scene);

}  // namespace scenes
