/*
 * Builds the main menu: title, match buttons, corner buttons and the parts that depend on the
 * player's state. AuthorMainScene creates the MainMenuManager first, because the listeners hold a
 * reference to it and pass their taps to it. The helpers then add the online notice, a Continue
 * button and the sign-in controls, each reading what it needs from SceneServices. A saved match
 * and the signed-in user are looked up once, while the scene is being built.
 */
#include "scene_registry.h"

#include "match/match_journal.h"
#include "platform/online_client/online_client.h"
#include "from_scenes.h"
#include "scenes/main_menu_manager.h"
#include "scenes/palette.h"
#include "scenes/sound_manager.h"
#include "words/language.h"

namespace authoring {

namespace {

// A signed-in player can sign out here; the next online game asks for a sign-in again.
// Anyone else, a signed-out player too, can sign in from here without going back to the start screen.
void AddSignInOrOut(engine::Scene& scene, const SceneServices& services, MainMenuManager& menu) {
    using namespace palette;
    auto* client = services.onlineClient;
    // Without a client there is no account to sign in to, so neither button is made.
    if (!client) return;
    const auto user = client->CurrentUser();
    // Made for a signed-in player too, but hidden: signing out only swaps the two buttons, which
    // share one rectangle, so one of them must be inactive at a time.
    auto& signIn = MakeButton(scene, "SignInButton", {360, 1214, 260, 88}, "Sign in", kPanel);
    signIn.gameObject().appearance.textSize = 26;
    signIn.AddListener([&menu] { menu.Open("LoginScene"); });
    signIn.gameObject().SetActive(!user);
    if (!user) return;
    // An account without a display name is shown by its email.
    const std::string who = user->displayName.empty() ? user->email : user->displayName;
    auto& label = MakeLabel(scene, "signedInText", {360, 1140, 640, 40}, "", 26, kLightText);
    engine::FitText(label, words::Say("Signed in as {}", {who}));
    auto& signOut = MakeButton(scene, "SignOutButton", {360, 1214, 260, 88}, "Sign out", kPanel);
    signOut.gameObject().appearance.textSize = 26;
    // The captured references name objects of the scene, not locals of this function, so they
    // still hold when the tap comes.
    signOut.AddListener([client, &label, &signOut, &signIn] {
        SoundManager::Play(SoundManager::buttonAudioSource);
        client->SignOut();
        label.gameObject().SetActive(false);
        signOut.gameObject().SetActive(false);
        signIn.gameObject().SetActive(true);
    });
}

// An unfinished match kept in the journal: Continue stands in the caption's place.
void AddContinue(engine::Scene& scene, const SceneServices& services, MainMenuManager& menu, engine::Label& caption) {
    auto* journal = services.journal;
    // A missing journal counts as no saved match, and the caption then stays.
    auto saved = journal ? journal->Saved() : std::nullopt;
    if (!saved) return;
    caption.gameObject().SetActive(false);
    auto& button = MakeButton(scene, "continueButton", {360, 310, 460, 96}, "Continue", palette::kButtonSecondary);
    // The listener keeps its own copy of the saved match, as read when the menu was built. The
    // resume request goes to the journal before ContinueMatch, so that it is already there when
    // the menu goes on to the match.
    button.AddListener([journal, &menu, saved = *saved] {
        journal->RequestResume(saved);
        menu.ContinueMatch(saved.mode);
    });
}

// Why an online match cannot be had yet; covers the menu until its OK.
void AddOnlineMatchNotice(engine::Scene& scene, const SceneServices& services, MainMenuManager& menu) {
    using namespace palette;
    menu.rooms = services.rooms;
    // Asks again at each call instead of keeping an answer, since the player can sign out while
    // the menu stands.
    menu.signedIn = [current = services.currentUserId] { return current().has_value(); };
    // The dialog, its text and OK are children of this full-canvas shade, so switching the shade
    // shows or hides them together. Layers 10, 11 and 12 keep the shade under the dialog and the
    // dialog under its text and button.
    auto& notice = MakePanel(scene, "onlineMatchNotice", {360, 640, kCanvasWidth, kCanvasHeight}, kShade, nullptr, 10);
    notice.appearance.cornerRadius = 0;
    notice.AddComponent<engine::Button>();  // swallows taps outside the dialog
    MakePanel(scene, "onlineMatchDialog", {360, 640, 640, 420}, kPanel, &notice, 11);
    menu.onlineMatchText = &MakeLabel(scene, "onlineMatchText", {360, 580, 600, 200}, "", 30, kText, &notice, 12);
    auto& ok = MakeButton(scene, "onlineMatchOkButton", {360, 770, 240, 90}, "OK", kButton, &notice, 12);
    ok.AddListener([&menu] { menu.okOnlineMatch(); });
    menu.onlineMatchNotice = &notice;
    notice.SetActive(false);
}

}  // namespace

// Modes 2 to 4 equal the number of players, while 5 is the match against the computer: 3 gives
// "ThreePlayersButton" and 5 "ComputerPlayerButton".
std::string ModeButtonName(std::int32_t mode) {
    switch (mode) {
        case 2: return "TwoPlayersButton";
        case 3: return "ThreePlayersButton";
        case 4: return "FourPlayersButton";
        case 5: return "ComputerPlayerButton";
        default: return {};
    }
}

void AuthorMainScene(engine::Scene& scene, const SceneServices& services) {
    using namespace palette;
    MakePanel(scene, "Background", {360, 640, kCanvasWidth, kCanvasHeight}, kBackground).appearance.cornerRadius = 0;
    MakeLabel(scene, "Title", {360, 200, 640, 120}, "LUDO", 100, kYellow).gameObject().appearance.bold = true;
    auto& caption = MakeLabel(scene, "MenuCaption", {360, 300, 640, 60}, "Choose a match", 34, kLightText);

    auto& menu = scene.CreateObject("MainMenuManager").AddComponent<MainMenuManager>();
    scene.SetController(&menu);

    struct Entry {
        const char* name;
        const char* caption;
        engine::Color colour;
        // A pointer to member lets one loop wire buttons that call different methods of the same
        // manager.
        void (MainMenuManager::*handler)();
    };
    // These strings need names of their own: the table below keeps only their c_str() pointers,
    // which would dangle by the time of the loop if they came from temporaries.
    const std::string two = ModeButtonName(2), three = ModeButtonName(3), four = ModeButtonName(4),
                      computer = ModeButtonName(5);
    const Entry entries[] = {
        {two.c_str(), "2 Players", kRed, &MainMenuManager::TwoPlayers},
        {three.c_str(), "3 Players", kGreen, &MainMenuManager::ThreePlayers},
        {four.c_str(), "4 Players", kBlue, &MainMenuManager::FourPlayers},
        {computer.c_str(), "vs Computer", kYellow, &MainMenuManager::ComputerPlayer},
        {"onlineMatchButton", "Online match", kButtonSecondary, &MainMenuManager::OnlineMatch},
        {"QuitButton", "Quit", kPanel, &MainMenuManager::Quit},
    };
    // Rows are 100 high and 124 apart, which leaves gaps of 24. Six rows run from 420 to 1040, the
    // last ending at 1090; a seventh at 1164 would run into the signed-in line and the button
    // under it.
    float y = 420;
    for (const auto& e : entries) {
        auto& button = MakeButton(scene, e.name, {360, y, 460, 100}, e.caption, e.colour);
        // The handler is copied out of the entry, because the table is gone once this function
        // returns.
        button.AddListener([&menu, handler = e.handler] { (menu.*handler)(); });
        y += 124;
    }
    AddOnlineMatchNotice(scene, services, menu);

    // Rules and settings stand in the top corners, clear of the column of match buttons.
    struct Screen {
        const char* button;
        const char* caption;
        const char* scene;
        float x;
    };
    const Screen screens[] = {{"RulesButton", "Rules", "RulesScene", 110},
                              {"SettingsButton", "Settings", "SettingsScene", kCanvasWidth - 110}};
    for (const auto& s : screens) {
        auto& button = MakeButton(scene, s.button, {s.x, 70, 190, 88}, s.caption, kPanel);
        button.gameObject().appearance.textSize = 30;
        button.AddListener([&menu, target = std::string(s.scene)] { menu.Open(target); });
    }

    // Comes after the caption is made, as a saved match hides it and puts its button there.
    AddContinue(scene, services, menu, caption);
    AddSignInOrOut(scene, services, menu);
    MakeSoundHolder(scene);
}

}  // namespace authoring
