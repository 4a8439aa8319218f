#pragma once

#include <fstream>

#include "match/game_manager.h"
#include "support/app_fixture.h"

namespace coins_testing {

// The whole app against its embedded service, with a player who can sign in.
class CoinTest : public testing_support::AppTest {
protected:
    void SetUp() override { Begin(); }

    // Registers and signs in through the sign-in screen; ends on the main menu.
    void SignIn(const std::string& email = "rahim@example.com") {
        Script("tap onlineButton\nwait 0.1\ntap RegisterOptionButton\ntype usernameRegisterField Rahim\n"
               "type emailRegisterField " + email + "\ntype passwordRegisterField correct horse\n"
               "tap RegisterButton\nwait 0.2\ntype emailLoginField " + email +
               "\ntype passwordLoginField correct horse\ntap LoginButton\nwait 0.2\n");
        ASSERT_EQ(SceneName(), "MainScene");
    }
    void PlayOffline() { Script("tap offlineButton\n"); }
    void StartMatch(const std::string& modeButton = "FourPlayersButton") {
        Script("tap " + modeButton + "\n");
        ASSERT_EQ(SceneName(), "Ludo");
    }
    void StoreCoins(std::int32_t coins) {
        engine().store().SetInt("coin", coins);
        engine().store().Save();
    }

    match::GameManager& Gm() { return *dynamic_cast<match::GameManager*>(engine().activeScene()->controller()); }
    bool Visible(const std::string& name) { return Show(name)["visible"]; }
    bool Usable(const std::string& button) { return Show(button)["interactable"]; }
    bool Playing() {
        const auto* overlay = engine().Find("adOverlay");
        return overlay && overlay->activeInHierarchy();
    }
    // The coins as the file on disk holds them, as a crash right now would leave them.
    nlohmann::json StoredOnDisk() {
        std::ifstream in(dir_.path() / "preferences.json");
        if (!in) return nlohmann::json::object();
        return nlohmann::json::parse(in, nullptr, false);
    }
    std::string Uid() { return app_.online().CurrentUser().value().id; }
};

}  // namespace coins_testing
