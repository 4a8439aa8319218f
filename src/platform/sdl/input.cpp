/*
 * Translates SDL events into calls on the engine. Mouse and touch positions are mapped to canvas
 * units and then share one path: a press holds the object under the pointer, a move reports
 * whether the pointer is still over it, and a release taps it if it ends on the same object. The
 * held object and the focused field live in the engine, so nothing is stored here between events.
 * Keys and typed text go to the engine without passing through that path.
 */
#include "input.h"

#include <algorithm>

#include "platform/engine/layout.h"

namespace sdl {
namespace {

// Focusing a field starts text input; SDL2 has no keyboard kinds, but it is told where the
// field is, so a phone keeps it in sight above its keyboard.
void Focus(engine::Engine& engine, engine::InputField* field, const WindowGeometry& geometry) {
    engine.SetFocus(field);
    if (!field) {
        SDL_StopTextInput();
        return;
    }
    const engine::GameObject& o = field->gameObject();
    const Letterbox box = Letterbox::Fit(geometry.pixelWidth, geometry.pixelHeight);
    // The position is the field's centre, so half its size is taken off to reach the corner.
    const Point topLeft = box.ToPixels({o.position().x - o.size.width / 2, o.position().y - o.size.height / 2});
    // The letterbox works in pixels, while SDL takes the rectangle in window units: a window 400
    // wide with 800 pixels gives 0.5. The one ratio serves both axes.
    const float toPoints = static_cast<float>(geometry.width) / static_cast<float>(std::max(geometry.pixelWidth, 1));
    SDL_Rect rect{static_cast<int>(topLeft.x * toPoints), static_cast<int>(topLeft.y * toPoints),
                  static_cast<int>(o.size.width * box.scale * toPoints),
                  static_cast<int>(o.size.height * box.scale * toPoints)};
    // Set before text input starts, so the place is known by the time a keyboard opens.
    SDL_SetTextInputRect(&rect);
    SDL_StartTextInput();
}

const engine::GameObject* Reached(const engine::Engine& engine, Point canvas) {
    const engine::Scene* scene = engine.activeScene();
    // A point on the bars lies outside the canvas and reaches nothing, as does any point when no
    // scene is active.
    if (!scene || !Letterbox{}.InsideCanvas(canvas)) return nullptr;
    // The scene is laid out afresh for each test, so the point is matched against where things are
    // now.
    return engine::HitTest(engine::LayOut(*scene), canvas);
}

void ApplyKey(engine::Engine& engine, const SDL_KeyboardEvent& key) {
    switch (key.keysym.scancode) {
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_AC_BACK: engine.PressBack(); break;
        case SDL_SCANCODE_BACKSPACE:
            if (engine.focus()) engine.Backspace();
            break;
        case SDL_SCANCODE_SPACE:
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            // A held key sends repeated key-downs. Only the first confirms, while Backspace lets
            // the repeats through and keeps erasing.
            if (!key.repeat) engine.PressConfirm();
            break;
        default: break;
    }
}

}  // namespace

Point WindowGeometry::MouseToCanvas(int x, int y) const {
    // Mouse events come in window units and the letterbox wants pixels: with 800 pixels across a
    // window 400 wide, x = 100 becomes 200. The max keeps a zero-sized window from dividing by
    // zero.
    const float sx = static_cast<float>(pixelWidth) / static_cast<float>(std::max(width, 1));
    const float sy = static_cast<float>(pixelHeight) / static_cast<float>(std::max(height, 1));
    return Letterbox::Fit(pixelWidth, pixelHeight).ToCanvas({static_cast<float>(x) * sx, static_cast<float>(y) * sy});
}

// SDL gives touches as fractions of the window, so they scale straight to pixels: 0.25 of 800 is
// 200.
Point WindowGeometry::TouchToCanvas(float x, float y) const {
    return Letterbox::Fit(pixelWidth, pixelHeight)
        .ToCanvas({x * static_cast<float>(pixelWidth), y * static_cast<float>(pixelHeight)});
}

void PressAt(engine::Engine& engine, Point canvas, const WindowGeometry& geometry) {
    const auto* target = Reached(engine, canvas);
    engine.Hold(target);
    // A press on nothing drops the focus at once; a press on an object leaves it alone until the
    // release.
    if (!target && engine.focus()) Focus(engine, nullptr, geometry);
}

void MoveTo(engine::Engine& engine, Point canvas) {
    // The hold itself stays when the pointer wanders off, so sliding away and back can still end
    // in a tap.
    if (const auto* held = engine.held()) engine.SetHeldOver(Reached(engine, canvas) == held);
}

void ReleaseAt(engine::Engine& engine, Point canvas, const WindowGeometry& geometry) {
    // Read before Hold(nullptr) lets go of it. The cast is there because held() is kept as a const
    // pointer, while Focus needs a field it can change.
    auto* target = const_cast<engine::GameObject*>(engine.held());
    engine.Hold(nullptr);
    // A release away from the held object cancels the tap.
    if (!target || Reached(engine, canvas) != target) return;
    auto* field = target->GetComponent<engine::InputField>();
    // The field is null for an object that is not an input field, so tapping a button takes the
    // focus away. A tap on the field already focused does not start text input again.
    if (field != engine.focus()) Focus(engine, field, geometry);
    engine.Tap(*target);
}

// Press and release at one point, by the same steps as a real click.
void TapAt(engine::Engine& engine, Point canvas, const WindowGeometry& geometry) {
    PressAt(engine, canvas, geometry);
    ReleaseAt(engine, canvas, geometry);
}

void ApplyEvent(engine::Engine& engine, const SDL_Event& event, const WindowGeometry& geometry) {
    switch (event.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING: engine.Quit(); break;
        // A phone may end an app in the background without a word; what it holds is kept first.
        case SDL_APP_WILLENTERBACKGROUND: engine.EnterBackground(); break;
        // Touches arrive once as touches; their mouse echo would press twice.
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
                PressAt(engine, geometry.MouseToCanvas(event.button.x, event.button.y), geometry);
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID)
                MoveTo(engine, geometry.MouseToCanvas(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT)
                ReleaseAt(engine, geometry.MouseToCanvas(event.button.x, event.button.y), geometry);
            break;
        case SDL_FINGERDOWN:
            // The reverse echo: touches that SDL makes from the mouse carry this id, and the mouse
            // cases have already dealt with them.
            if (event.tfinger.touchId != SDL_MOUSE_TOUCHID)
                PressAt(engine, geometry.TouchToCanvas(event.tfinger.x, event.tfinger.y), geometry);
            break;
        case SDL_FINGERMOTION:
            if (event.tfinger.touchId != SDL_MOUSE_TOUCHID)
                MoveTo(engine, geometry.TouchToCanvas(event.tfinger.x, event.tfinger.y));
            break;
        case SDL_FINGERUP:
            if (event.tfinger.touchId != SDL_MOUSE_TOUCHID)
                ReleaseAt(engine, geometry.TouchToCanvas(event.tfinger.x, event.tfinger.y), geometry);
            break;
        case SDL_TEXTINPUT:
            // Text that arrives with no field focused is dropped. One event may carry several
            // characters, in UTF-8.
            if (engine.focus()) engine.TypeText(event.text.text);
            break;
        case SDL_KEYDOWN: ApplyKey(engine, event.key); break;
        default: break;
    }
}

}  // namespace sdl
