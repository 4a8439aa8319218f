/*
 * Runs one scripted game with screenshots and once more without them, and expects both runs to
 * print the same. The test is built only where LUDO_BINARY is defined.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>

#include "support/ludo_process.h"
#include "support/temp_dir.h"

namespace {

#ifdef LUDO_BINARY
// Everything the game printed for a script run headless in a fresh data directory.
std::string RunHeadless(const std::string& script) {
    // Each run gets its own directory, so nothing stored by one run can alter what the other
    // prints.
    testing_support::TempDir dir;
    return testing_support::RunLudo(LUDO_BINARY, dir.path() / "data", script, "--network on").out;
}

TEST(ScreenshotStateTest, TakingScreenshotsChangesNothingInTheGame) {
    testing_support::TempDir shots;
    // Each @ line marks a place for a screenshot. There are five, so the files run from s0.png to
    // s4.png.
    const std::string session =
        "tap offlineButton\n@\ntap FourPlayersButton\nwait 0.5\n@\ndice 6 6 3\ntap diceRollButton\nwait 0.1\n@\n"
        "wait 1\n@\ntap redPlayer1Button\nwait 1\n@\nstate\nsounds\nstore\n";
    int n = 0;
    std::string withShots;
    for (char c : session) {
        if (c != '@') {
            withShots += c;
            continue;
        }
        withShots += "screenshot ";
        std::string file = "s";
        file += std::to_string(n++);
        file += ".png";
        withShots += (shots.path() / file).string();
    }
    const std::string without = std::regex_replace(session, std::regex("@\n"), "");
    const std::string plain = RunHeadless(without);
    // Without this check, two runs that both stopped before the Ludo scene could still compare
    // equal.
    EXPECT_NE(plain.find("\"scene\":\"Ludo\""), std::string::npos) << plain;
    EXPECT_EQ(RunHeadless(withShots), plain);
    EXPECT_TRUE(std::filesystem::exists(shots.path() / "s4.png"));
}
#endif

}  // namespace
