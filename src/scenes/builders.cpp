/*
 * Creates the objects screens are built from and fits bold text to its box. MakeObject sets place
 * and size, MakePanel adds the filled shape, and buttons and input fields restyle a panel before
 * adding their component; labels start from the bare object. Captions, label texts and
 * placeholders pass through words::Say here, while FitBoldLine takes its text as given.
 */
#include "builders.h"

#include <algorithm>

#include "palette.h"
#include "utf8/utf8.h"
#include "sound_manager.h"
#include "words/language.h"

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
    // Replaces the panel's fixed radius with one that follows the height: a button 100 high gets
    // 40.
    o.appearance.cornerRadius = rect.height / 2.5f;
    o.appearance.stroke = palette::kPanelEdge;
    o.appearance.strokeWidth = 3;
    o.appearance.text = words::Say(caption);
    o.appearance.textSize = 34;
    o.appearance.bold = true;
    o.appearance.textColor = palette::TextOn(fill);
    return o.AddComponent<engine::Button>();
}

engine::Label& MakeLabel(engine::Scene& scene, const std::string& name, Rect rect, const std::string& text,
                         float textSize, engine::Color color, engine::GameObject* parent, int layer) {
    auto& o = MakeObject(scene, name, rect, parent);
    o.appearance.textSize = textSize;
    o.appearance.textColor = color;
    o.appearance.layer = layer;
    return o.AddComponent<engine::Label>(words::Say(text));
}

engine::InputField& MakeInputField(engine::Scene& scene, const std::string& name, Rect rect,
                                   engine::KeyboardKind kind, const std::string& placeholder,
                                   engine::GameObject* parent, int layer) {
    auto& o = MakePanel(scene, name, rect, palette::kField, parent, layer);
    o.appearance.cornerRadius = 10;
    o.appearance.stroke = palette::kPanelEdge;
    o.appearance.strokeWidth = 2;
    o.appearance.textSize = 30;
    o.appearance.textAlign = engine::TextAlign::Left;
    return o.AddComponent<engine::InputField>(kind, words::Say(placeholder));
}

SoundManager& MakeSoundHolder(engine::Scene& scene) {
    return scene.CreateObject("SoundManager").AddComponent<SoundManager>();
}

namespace {
// Bold glyphs' widths in ems, a little over those of the game's bold face, so that a line
// measured with them fits.
float BoldEms(char32_t c) {
    // Tested before the capitals' range, which would otherwise give M and W only 0.8.
    if (c == 'M' || c == 'W' || c == 'm' || c == 'w') return 1.05f;
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return 0.8f;
    if (c == ' ' || c == 'i' || c == 'l' || c == 'j' || c == 't' || c == 'f' || c == 'r' || c == '.' || c == '\'')
        return 0.45f;
    if (c < 0x80) return 0.7f;
    // A character beyond ASCII counts as a full em.
    return 1.0f;
}
constexpr float kSmallestBold = 14;
}  // namespace

void FitBoldLine(engine::Label& label, std::string_view text) {
    auto& look = label.gameObject().appearance;
    // The first call keeps the label's size at that moment; later calls start from it again, so a
    // short line after a long one regains its full size.
    if (label.authoredTextSize == 0) label.authoredTextSize = look.textSize > 0 ? look.textSize : kSmallestBold;
    float ems = 0;
    // NextCharacter moves the position forward, so the loop has no step of its own.
    for (std::size_t at = 0; at < text.size();) ems += BoldEms(utf8::NextCharacter(text, at));
    // The renderer wraps at the box's edge: a margin keeps the line whole.
    constexpr float kMargin = 0.95f;
    // For MATCH the widths add up to 4.25 ems: in a box 100 wide an authored 34 shrinks to 95 /
    // 4.25, about 22.4. The floor of 0.001 avoids dividing by zero for an empty text, which keeps
    // the authored size.
    const float size = std::min(label.authoredTextSize, kMargin * label.gameObject().size.width / std::max(ems, 0.001f));
    // The same word in a box 60 wide would need about 13.4, so FitText takes over with 14 as its
    // size. An authored size under 14 comes here too.
    if (size < kSmallestBold) {
        engine::FitText(label, text, kSmallestBold);
        return;
    }
    look.textSize = size;
    label.text = std::string(text);
}

}  // namespace scenes
