/*
 * Builds the main menu: a backdrop, title and caption, a column of buttons and the sound holder.
 * The column comes from one table whose rows pair a caption with the menu method its click calls.
 * If the account client reports a user while the scene is being built, a line naming them and a
 * sign-out button go underneath.
 */
#include "scene_registry.h"

#include "platform/online/online_client.hpp"
#include "scenes/authoring.h"
#include "scenes/main_menu_manager.h"
#include "scenes/palette.h"
#include "scenes/sound_manager.h"

namespace scenes {

namespace {

// A signed-in player can sign out here; the next online game asks for a sign-in again.
void AddSignOut(engine::Scene& scene, const SceneServices& services) {
    using namespace palette;
    auto* client = services.onlineClient;
    // With no client nobody counts as signed in, so the null pointer is not followed and nothing
    // is added.
    const auto user = client ? client->currentUser() : std::nullopt;
    if (!user) return;
    const std::string who = user->displayName.empty() ? user->email : user->displayName;
    auto& label = MakeLabel(scene, "signedInText", {360, 1160, 640, 40}, "", 26, kLightText);
    engine::FitText(label, "Signed in as " + who);
    auto& button = MakeButton(scene, "SignOutButton", {360, 1220, 260, 64}, "Sign out", kPanel);
    button.gameObject().appearance.textSize = 26;
    // The click runs after this function has returned: the client pointer is copied, while label
    // and button refer to objects the scene holds.
    button.AddListener([client, &label, &button] {
        SoundManager::Play(SoundManager::buttonAudioSource);
        client->signOut();
        label.gameObject().SetActive(false);
        button.gameObject().SetActive(false);
    });
}

}  // namespace

void AuthorMainScene(engine::Scene& scene, const SceneServices& services) {
    using namespace palette;
    MakePanel(scene, "Background", {360, 640, kCanvasWidth, kCanvasHeight}, kBackground).appearance.cornerRadius = 0;
    MakeLabel(scene, "Title", {360, 200, 640, 120}, "LUDO", 100, kYellow).gameObject().appearance.bold = true;
    MakeLabel(scene, "MenuCaption", {360, 300, 640, 60}, "Choose a match", 34, kLightText);

    auto& menu = scene.CreateObject("MainMenuManager").AddComponent<MainMenuManager>();
    scene.SetController(&menu);

    struct Entry {
        const char* name;
        const char* caption;
        engine::Color colour;
        void (MainMenuManager::*handler)();
    };
    const Entry entries[] = {
        {"TwoPlayersButton", "2 Players", kRed, &MainMenuManager::TwoPlayers},
        {"ThreePlayersButton", "3 Players", kGreen, &MainMenuManager::ThreePlayers},
        {"FourPlayersButton", "4 Players", kBlue, &MainMenuManager::FourPlayers},
        {"ComputerPlayerButton", "vs Computer", kYellow, &MainMenuManager::ComputerPlayer},
        {"QuitButton", "Quit", kPanel, &MainMenuManager::Quit},
    };
    // Centres run 440, 590, 740, 890, 1040; the last button ends at 1095, above the signed-in
    // line, which starts at 1140.
    float y = 440;
    for (const auto& e : entries) {
        auto& button = MakeButton(scene, e.name, {360, y, 460, 110}, e.caption, e.colour);
        // The handler is copied because the table is gone once this function returns.
        button.AddListener([&menu, handler = e.handler] { (menu.*handler)(); });
        y += 150;
    }

    AddSignOut(scene, services);
    MakeSoundHolder(scene);
}

}  // namespace scenes
