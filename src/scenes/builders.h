#pragma once

#include <string>
#include <string_view>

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

// A rounded button with a caption; `handler` is bound to its click. Captions, label texts and
// placeholders are given in English and shown in the chosen language.
engine::Button& MakeButton(engine::Scene& scene, const std::string& name, Rect rect, const std::string& caption,
                           engine::Color fill, engine::GameObject* parent = nullptr, int layer = 0);

engine::Label& MakeLabel(engine::Scene& scene, const std::string& name, Rect rect, const std::string& text,
                         float textSize, engine::Color color, engine::GameObject* parent = nullptr, int layer = 0);

engine::InputField& MakeInputField(engine::Scene& scene, const std::string& name, Rect rect,
                                   engine::KeyboardKind kind, const std::string& placeholder,
                                   engine::GameObject* parent = nullptr, int layer = 0);

// Sets a bold label's text on one line, as FitText does but measured for bold glyphs, which run
// wider: the size shrinks down to 14, below which FitText cuts the text. 16 of the widest
// capitals fit a name tag.
void FitBoldLine(engine::Label& label, std::string_view text);

class SoundManager;
// The scene's sound holder.
SoundManager& MakeSoundHolder(engine::Scene& scene);

}  // namespace scenes
