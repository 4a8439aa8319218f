/*
 * Checks declining to leave a match, leaving it for the menu and playing again, with the coin
 * count that must survive. The fixture's own harness saves 250 coins, and each test opens a second
 * harness over the same data directory, whose controller starts from that count. Two tests then
 * make the controller's count and the stored one differ, so the number found afterwards tells
 * which of them was written.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "match_fixture.h"

namespace match::testing {
namespace {

using Access = MatchHarness::Access;

// Reads from disk, so finding a number here shows that the store was flushed. A file that cannot
// be opened gives an empty string, and the search then fails.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class LeaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        seed_.engine().store().SetInt("coin", 250);
        seed_.engine().store().Save();
    }
    // Owns the temporary directory and removes it when destroyed. The harnesses in the test bodies
    // only borrow the path and are gone before the fixture is.
    MatchHarness seed_{2};
};

TEST_F(LeaveTest, BackAsksAndTheMatchGoesOnBehindTheQuestion) {
    MatchHarness h(4, std::nullopt, seed_.dataDir());
    h.SetSteps(kRed, 1, 10);
    h.RollAndOffer(3);
    h.Tap("redPlayer1Button");
    h.engine().PressBack();
    h.Frames(1);
    EXPECT_TRUE(h.Visible("ConfirmScreen"));
    h.engine().PressBack();
    h.Frames(1);
    EXPECT_TRUE(h.Visible("ConfirmScreen"));
    // The walk started with the token's tap, before either press of back: 10 + 3 = 13 shows that
    // the question does not pause it.
    h.Walk(3);
    EXPECT_EQ(h.Steps(kRed, 1), 13);
    EXPECT_EQ(h.Turn(), "GREEN");
    EXPECT_TRUE(h.DieReady());
    h.Forget();
    h.Tap("ConfirmScreenNoButton");
    EXPECT_EQ(h.Plays(), std::vector<std::string>{"buttonAudioSource"});
    EXPECT_FALSE(h.Visible("ConfirmScreen"));
    EXPECT_TRUE(h.InMatch());
}

TEST_F(LeaveTest, LeavingForTheMenuWritesTheLiveCoinCountAndFlushesIt) {
    for (const char* path : {"ConfirmScreenYesButton", "MatchCompletedScreenNoButton"}) {
        MatchHarness h(2, std::nullopt, seed_.dataDir());
        h.engine().store().SetInt("coin", 5);  // the live count is what counts
        if (std::string(path).starts_with("Confirm")) {
            h.engine().PressBack();
            h.Frames(1);
        } else {
            h.Find("MatchCompletedScreen").SetActive(true);
        }
        h.Forget();
        h.Tap(path);
        EXPECT_EQ(h.engine().activeScene()->name(), "MainScene") << path;
        EXPECT_EQ(h.Plays(), std::vector<std::string>{"buttonAudioSource"});
        EXPECT_EQ(h.engine().store().GetInt("coin"), 250);
        EXPECT_NE(FileText(h.engine().store().file()).find("250"), std::string::npos);
    }
}

TEST_F(LeaveTest, PlayingAgainStartsAFreshMatchInTheSameModeAndKeepsTheCoins) {
    MatchHarness h(3, std::nullopt, seed_.dataDir());
    h.SetSteps(kRed, 1, 20);
    // At the end of the track SetSteps also turns the token's button off, which gives the check on
    // tokens[1] below its meaning.
    h.SetSteps(kRed, 2, 57);
    h.Find("redWinScreen").SetActive(true);
    h.SetTurn(Colour::Yellow);
    // Set in the controller alone while the store still holds 250, so the new match can show 260
    // only if the count was written before it loaded.
    Access::Coin(h.gm()) = 260;  // as if a video had paid out during the match
    h.Find("MatchCompletedScreen").SetActive(true);
    h.Forget();
    h.Tap("MatchCompletedScreenYesButton");
    EXPECT_EQ(h.Plays(), std::vector<std::string>{"buttonAudioSource"});
    h.Frames(1);
    ASSERT_TRUE(h.InMatch());
    EXPECT_EQ(h.Turn(), "RED");
    EXPECT_EQ(scenes::MainMenuManager::howManyPlayers, 3);
    EXPECT_FALSE(h.Visible("bluePlayer1"));
    EXPECT_FALSE(h.Visible("redWinScreen"));
    EXPECT_FALSE(h.Visible("MatchCompletedScreen"));
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(h.Steps(kRed, k), 0);
    EXPECT_EQ(h.Find("redPlayer1").position(), Access::YardPos(h.gm(), kRed, 1));
    EXPECT_TRUE(h.gm().of(kRed).tokens[1].button->enabled());
    EXPECT_EQ(Access::Coin(h.gm()), 260);
    EXPECT_EQ(h.Find("coinText").GetComponent<engine::Label>()->text, "260");
    EXPECT_NE(FileText(h.engine().store().file()).find("260"), std::string::npos);
}

TEST_F(LeaveTest, PlayingAgainWithoutCreditsLeavesTheStoredCountAsItWas) {
    MatchHarness h(2, std::nullopt, seed_.dataDir());
    h.Find("MatchCompletedScreen").SetActive(true);
    h.Tap("MatchCompletedScreenYesButton");
    h.Frames(1);
    EXPECT_EQ(h.engine().store().GetInt("coin"), 250);
}

}  // namespace
}  // namespace match::testing
