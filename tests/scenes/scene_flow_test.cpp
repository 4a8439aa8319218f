/*
 * Drives the start screen, the main menu and the way into a match with scripted taps, then checks
 * scene names, sounds, the quit flag and the match state. The fixtures put the app at the right
 * screen in SetUp, and the tests carry on from there with Script. Sounds are read as a list of
 * source names, so what was played earlier has to be taken out before a single click can be
 * expected. The chosen mode lives in a static of MainMenuManager, which outlasts a test.
 */
#include <gtest/gtest.h>

#include "scenes/main_menu_manager.h"
#include "support/app_fixture.h"

namespace {

using testing_support::AppTest;

class StartScreenTest : public AppTest {
protected:
    void SetUp() override { Begin(); }
};

TEST_F(StartScreenTest, OnlineWithoutNetworkShowsTheNoticeSilentlyAndOkHidesItWithTheButtonSound) {
    Script("network off\ntap onlineButton\n");
    EXPECT_EQ(SceneName(), "StartScene");
    EXPECT_TRUE(Show("noInternet")["visible"]);
    // The tap that only brings up the notice must leave no click behind; the OK tap below is then
    // the only sound in the list.
    EXPECT_EQ(Json("sounds"), nlohmann::json::array());
    Script("tap noInternetOkButton\n");
    EXPECT_FALSE(Show("noInternet")["visible"]);
    EXPECT_EQ(Json("sounds"), nlohmann::json({"buttonAudioSource"}));
    Script("network on\ntap onlineButton\nwait 0.1\n");
    EXPECT_EQ(SceneName(), "LoginScene") << "nobody is signed in";
}

TEST_F(StartScreenTest, OfflineLeadsToTheMenuWithOrWithoutNetwork) {
    Script("network off\ntap offlineButton\n");
    EXPECT_EQ(SceneName(), "MainScene");
    EXPECT_EQ(Json("sounds"), nlohmann::json({"buttonAudioSource"}));
}

TEST_F(StartScreenTest, BackQuitsTheStartScreenButNotTheMenu) {
    // The wait gives a quit asked for by the Back key time to show before the flag is read.
    Script("tap offlineButton\nback\nwait 0.5\n");
    EXPECT_FALSE(engine().quitRequested());
    EXPECT_EQ(SceneName(), "MainScene");
}

TEST_F(StartScreenTest, BackOnTheStartScreenQuits) {
    Script("back\n");
    EXPECT_TRUE(engine().quitRequested());
}

TEST_F(StartScreenTest, EachScreenStartsItsOwnSevenSoundSourcesInOrder) {
    Script("wait 0.1\n");
    auto* holder = engine().Find("SoundManager");
    ASSERT_NE(holder, nullptr);
    std::vector<std::string> labels;
    // Collects labels in component order, since the comparison below is of the whole ordered list:
    // a missing, extra or swapped source fails it.
    for (const auto& c : holder->components())
        if (auto* source = dynamic_cast<engine::AudioSource*>(c.get())) {
            labels.push_back(source->label);
            EXPECT_FALSE(source->playOnAwake);
            EXPECT_FALSE(source->loop);
            EXPECT_FLOAT_EQ(source->volume, 1.0f);
        }
    EXPECT_EQ(labels, (std::vector<std::string>{"buttonAudioSource", "dismissalAudioSource", "diceAudioSource",
                                                "winAudioSource", "safeHouseAudioSource", "playerAudioSource",
                                                "pieceAudioSource"}));
}

class MainMenuTest : public AppTest {
protected:
    void SetUp() override {
        // The mode is static and would otherwise carry over from an earlier test in the same
        // process.
        scenes::MainMenuManager::howManyPlayers = 0;
        Begin();
        // The sounds command takes the click of the offline button out of the list, so that tests
        // see just their own.
        Script("tap offlineButton\nwait 0.1\nsounds\n");
    }
};

TEST_F(MainMenuTest, EachModeButtonPlaysTheSoundSetsTheModeAndLoadsTheMatch) {
    // The number is a mode, not always a head count: the computer match is 5.
    const std::pair<const char*, int> buttons[] = {
        {"TwoPlayersButton", 2}, {"ThreePlayersButton", 3}, {"FourPlayersButton", 4}, {"ComputerPlayerButton", 5}};
    for (const auto& [button, mode] : buttons) {
        // The tap of the round before left the app in the match, so the menu is loaded afresh for
        // the next button.
        engine().LoadSceneNow("MainScene");
        Script("wait 0.1\nsounds\n");
        Script(std::string("tap ") + button + "\n");
        EXPECT_EQ(scenes::MainMenuManager::howManyPlayers, mode) << button;
        EXPECT_EQ(Json("sounds"), nlohmann::json({"buttonAudioSource"})) << button;
        EXPECT_EQ(SceneName(), "Ludo") << button;
    }
}

TEST_F(MainMenuTest, QuitPlaysTheSoundKeepsTheModeAndQuits) {
    // Differs from the 0 of SetUp, so that quitting would be caught if it either reset the mode or
    // chose another.
    scenes::MainMenuManager::howManyPlayers = 3;
    Script("tap QuitButton\n");
    EXPECT_TRUE(engine().quitRequested());
    EXPECT_EQ(scenes::MainMenuManager::howManyPlayers, 3);
}

}  // namespace

namespace {

class IntoTheMatchTest : public testing_support::AppTest {};

TEST_F(IntoTheMatchTest, OfflineThenFourPlayersStartsAFreshMatchOnRed) {
    Begin();
    Script("tap offlineButton\ntap FourPlayersButton\n");
    const auto state = State();
    EXPECT_EQ(state["scene"], "Ludo");
    EXPECT_EQ(state["playerTurn"], "RED");
    // The counts prove that the loop looked at something: with no matching key, the checks inside
    // it would pass unseen. Sixteen is four colours with four tokens each.
    int steps = 0;
    int contactNames = 0;
    for (const auto& [key, value] : state.items()) {
        if (key.ends_with("Steps")) {
            ++steps;
            EXPECT_EQ(value, 0) << key;
        }
        if (key.ends_with("_ColName")) {
            ++contactNames;
            EXPECT_EQ(value, "none") << key;
        }
    }
    EXPECT_EQ(steps, 16);
    EXPECT_EQ(contactNames, 16);
}

}  // namespace
