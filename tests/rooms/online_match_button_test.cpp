/*
 * Drives the whole game without a window through a script of taps and reads back what the script
 * printed. Each case starts a fresh game with another database URL and expects its own notice,
 * then tries to create a room, which must fail for the same reason the notice gave.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/app.h"
#include "app/room_commands.h"
#include "app/script_runner.h"
#include "support/engine_fixture.h"

namespace {

// The main menu's Online match button, for players who cannot have an online match yet: the
// notice says why, and OK closes it.
TEST(OnlineMatchButton, SaysWhyWithoutAServerOrASignIn) {
    const struct {
        std::string databaseUrl;
        std::string says;
    } cases[] = {
        {"embedded",
         "Online matches need a game server,\nand this copy of the game has none.\nPlay here instead: 2, 3 or 4 Players\n"
         "or vs Computer."},
        // Nobody is signed in; no request is made, so no server need listen.
        {"http://127.0.0.1:9", "Sign in to play online:\ntap Sign in below."},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so nothing the first game stored reaches the second.
        testing_support::TempDir dir;
        app::AppSettings settings;
        settings.engine = testing_support::TestSettings(dir.path());
        settings.headless = true;
        settings.databaseUrl = c.databaseUrl;
        app::App game(settings);
        game.engine().log().SetEcho(false);
        std::ostringstream out, errors;
        app::ScriptRunner runner(game.engine(), out);
        // The "room" commands are added here and must be known before the script runs.
        app::AddRoomCommands(runner, game.engine(), game.rooms(), game.roomClient());
        game.Begin();
        // Only show, sounds and state print a line, which gives the four lines read below in that
        // order. The room command comes last because it is meant to fail, and its failure sets the
        // runner's result to 2.
        std::istringstream script(
            "tap offlineButton\ntap onlineMatchButton\nshow onlineMatchText\nsounds\nstate\n"
            "tap onlineMatchOkButton\nshow onlineMatchNotice\nroom create 2\n");
        EXPECT_EQ(runner.Run(script, errors), 2) << "a room needs a server and a player";
        std::istringstream lines(out.str());
        std::string shown, sounds, state, notice;
        std::getline(lines, shown);
        std::getline(lines, sounds);
        std::getline(lines, state);
        std::getline(lines, notice);
        EXPECT_EQ(nlohmann::json::parse(shown).at("text"), c.says) << c.databaseUrl;
        EXPECT_EQ(nlohmann::json::parse(shown).at("text").get<std::string>().find("databaseUrl"), std::string::npos)
            << "the player is not told the settings file's words";
        EXPECT_NE(sounds.find("buttonAudioSource"), std::string::npos);
        // The tap opened a notice only; the game did not move on to another scene.
        EXPECT_EQ(nlohmann::json::parse(state).at("scene"), "MainScene");
        EXPECT_EQ(nlohmann::json::parse(notice).at("active"), false);
        // The reason differs by case: "embedded" has no server to ask, while the other has an
        // address but no player.
        EXPECT_NE(errors.str().find(c.databaseUrl == "embedded" ? "need a server" : "no user is signed in"),
                  std::string::npos)
            << errors.str();
    }
}

}  // namespace
