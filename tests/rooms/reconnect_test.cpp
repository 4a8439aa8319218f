#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/script_commands.h"
#include "app/script_runner.h"
#include "server_process.h"
#include "support/engine_fixture.h"

namespace {

using nlohmann::json;

// A game whose server goes away while it follows a room asks the room's log again by itself,
// after pauses of 1, 2, 4… seconds counted on the game's own clock, and shows "Reconnecting…"
// meanwhile.
TEST(Reconnect, ALostServerIsAskedAgainAfterDoublingPausesOnTheGamesClock) {
    testing_support::TempDir dir;
    auto server = std::make_unique<ludo::testing::ServerProcess>(LUDO_SERVER, (dir.path() / "server.db").string(),
                                                                 std::vector<std::string>{"--turn-seconds", "30"});
    auto http = server->Client();
    ASSERT_TRUE(http.Post("/v1/accounts/signup", R"({"email": "ann@example.com", "password": "secret-ann-123",)"
                                                 R"( "displayName": "Ann"})",
                          "application/json"));

    app::AppSettings settings;
    settings.engine = testing_support::TestSettings(dir.path() / "game");
    settings.engine.network = true;
    settings.headless = true;
    settings.databaseUrl = "http://127.0.0.1:" + std::to_string(server->port());
    app::App game(settings);
    game.engine().log().SetEcho(false);
    std::ostringstream out, errors;
    app::ScriptRunner runner(game.engine(), out);
    app::AddAppCommands(runner, game);
    game.Begin();
    std::istringstream script(
        "tap onlineButton\nwait 0.2\ntype emailLoginField ann@example.com\ntype passwordLoginField secret-ann-123\n"
        "tap LoginButton\nwait 0.5\ntap onlineMatchButton\nwait 0.1\nroom create 2\nwait 0.1\n");
    ASSERT_EQ(runner.Run(script, errors), 0) << errors.str();
    auto& rooms = game.rooms();
    ASSERT_TRUE(rooms.inRoom());
    ASSERT_EQ(game.engine().activeScene()->name(), "LobbyScene");
    EXPECT_FALSE(rooms.reconnecting());

    server.reset();
    auto& engine = game.engine();
    // Each failed try reaches the main thread in a frame of its own; the test waits for it
    // without running frames, so that the game's clock stands still meanwhile.
    const auto failure = [&](int failures) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (rooms.failuresInARow() < failures) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no failure " << failures;
            if (engine.mainThread().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            else runner.RunFrames(1);
        }
    };
    const std::pair<int, int> tries[] = {{1, 1}, {2, 2}, {3, 4}};  // failures in a row, the pause after
    for (const auto& [failures, pause] : tries) {
        failure(failures);
        EXPECT_EQ(rooms.failuresInARow(), failures);
        const double failedAt = engine.time();
        ASSERT_TRUE(rooms.nextTryAt());
        EXPECT_DOUBLE_EQ(*rooms.nextTryAt(), failedAt + pause);
        runner.RunFrames(1);
        constexpr double frame = app::ScriptRunner::kFrameSeconds;
        EXPECT_TRUE(engine.Find("reconnectingNotice")->activeSelf());
        // Nothing is asked before the pause is over, however long the game waits in real time.
        // Half a frame of margin for the sums of frame times.
        while (engine.time() + 2.5 * frame < failedAt + pause) runner.RunFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        runner.RunFrames(1);
        EXPECT_EQ(rooms.failuresInARow(), failures) << "asked again before the pause of " << pause << " s was over";
        EXPECT_TRUE(rooms.nextTryAt());
        while (rooms.nextTryAt()) runner.RunFrames(1);
        EXPECT_GE(engine.time(), failedAt + pause);
    }
    // Leaving the room ends the tries.
    rooms.Leave();
    EXPECT_FALSE(rooms.reconnecting());
    EXPECT_FALSE(rooms.nextTryAt());
}

}  // namespace
