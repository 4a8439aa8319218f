/*
 * Builds the start screen and hands its behaviour to one ConfirmSceneManager, which is also made
 * the scene's controller. The two mode buttons and the notice's OK button call the manager through
 * listeners, and the manager gets pointers back to the mode buttons and the notice. It is created
 * before them because those listeners capture it by reference.
 */
#include "scene_registry.h"

#include "from_scenes.h"
#include "scenes/confirm_scene_manager.h"
#include "scenes/palette.h"

namespace authoring {

void AuthorStartScene(engine::Scene& scene, const SceneServices& services) {
    using namespace palette;
    // Rectangles give the centre first, then the size. Square corners let the fill reach the
    // canvas's own corners.
    MakePanel(scene, "Background", {360, 640, kCanvasWidth, kCanvasHeight}, kBackground).appearance.cornerRadius = 0;
    auto& title = MakeLabel(scene, "Title", {360, 300, 640, 140}, "LUDO", 120, kYellow);
    title.gameObject().appearance.bold = true;
    MakeLabel(scene, "Subtitle", {360, 410, 640, 60}, "Play with friends on one phone", 30, kLightText);

    auto& manager = scene.CreateObject("ConfirmSceneManager").AddComponent<ConfirmSceneManager>(services.currentUserId);
    scene.SetController(&manager);

    auto& online = MakeButton(scene, "onlineButton", {360, 640, 440, 110}, "Play Online", kButton);
    auto& offline = MakeButton(scene, kOfflineButton, {360, 800, 440, 110}, "Play Offline", kButtonSecondary);
    offline.gameObject().appearance.textColor = kLightText;
    online.AddListener([&manager] { manager.onlineMode(); });
    offline.AddListener([&manager] { manager.offlineMode(); });
    manager.onlineButton = &online.gameObject();
    manager.offlineButton = &offline.gameObject();

    // The notice covers the screen so that nothing behind it can be tapped.
    auto& notice = MakePanel(scene, "noInternet", {360, 640, kCanvasWidth, kCanvasHeight}, kShade, nullptr, 10);
    notice.appearance.cornerRadius = 0;
    notice.AddComponent<engine::Button>();  // swallows taps outside the dialog
    MakePanel(scene, "noInternetDialog", {360, 640, 600, 380}, kPanel, &notice, 11);
    MakeLabel(scene, "noInternetText", {360, 590, 540, 160},
              "No internet connection.\nConnect to play online.", 34, kText, &notice, 12);
    auto& ok = MakeButton(scene, "noInternetOkButton", {360, 750, 240, 90}, "OK", kButton, &notice, 12);
    ok.AddListener([&manager] { manager.okButton(); });
    manager.noInternet = &notice;
    // Hidden once it is complete. The dialog, its text and the OK button are children of the
    // notice, so switching this one object shows or hides them all.
    notice.SetActive(false);

    MakeSoundHolder(scene);
}

}  // namespace authoring
