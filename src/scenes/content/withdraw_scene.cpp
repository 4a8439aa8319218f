/*
 * Lays out a screen of a square-cornered backdrop and a title, with no buttons and no use of the
 * services.
 */
#include "scene_registry.h"

#include "scenes/authoring.h"
#include "scenes/palette.h"

namespace scenes {

void AuthorWithdrawScene(engine::Scene& scene, const SceneServices& /*services*/) {
    using namespace palette;
    MakePanel(scene, "Background", {360, 640, kCanvasWidth, kCanvasHeight}, kBackground).appearance.cornerRadius = 0;
    MakeLabel(scene, "Title", {360, 200, 640, 100}, "Withdraw", 70, kYellow);
}

}  // namespace scenes
