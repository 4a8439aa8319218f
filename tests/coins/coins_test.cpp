/*
 * Plays matches in the running app by script and checks when coins are credited, when the ad
 * button rests and when a withdrawal opens. A test signs in or plays offline, starts a match and
 * then moves time on with `wait`, reading the result from the scene, the visible objects and the
 * preferences file on disk. Sign-in and network state have to be settled before the match starts,
 * since the tests expect the match to keep to what it found then. Near wins and unsaved counts are
 * set directly in the match's manager.
 */
#include "coin_fixture.h"
#include "match/match_fixture.h"
#include "platform/engine/layout.h"

namespace {

using coins_testing::CoinTest;
using match::Colour;
using match::GameManagerTestAccess;

class CoinsInTheMatchTest : public CoinTest {
protected:
    // Red has three tokens home and the fourth one square short; a roll of 1 wins.
    void RedOneStepFromWinning() {
        auto& gm = Gm();
        const auto& track = gm.of(Colour::Red).movementBlock;
        for (int k = 1; k <= 4; ++k) {
            // Steps count from 1 and the track from 0, hence the `steps - 1` below. On a track of
            // 10 squares, tokens 1 to 3 would have 10 steps and stand on index 9, and the fourth 9
            // steps on index 8.
            const auto steps = static_cast<std::int32_t>(k < 4 ? track.size() : track.size() - 1);
            GameManagerTestAccess::Steps(gm, Colour::Red, k) = steps;
            GameManagerTestAccess::Place(gm, Colour::Red, k, track[static_cast<std::size_t>(steps - 1)]->position());
            // A token that is home must not take a tap, so its button is switched off by hand, as
            // these tokens never walked there. `k` runs from 1 while `tokens` starts at 0.
            if (k < 4) gm.of(Colour::Red).tokens[static_cast<std::size_t>(k - 1)].button->SetEnabled(false);
        }
        Script("wait 0.1\n");
    }
    // The die is fixed before the tap that rolls it, and the first wait lets the roll finish
    // before the token is tapped. Only the fourth token still has a square to go. Call this after
    // RedOneStepFromWinning.
    void WinWithRed() { Script("dice 1\ntap diceRollButton\nwait 1\ntap redPlayer4button\nwait 1\n"); }
};

TEST_F(CoinsInTheMatchTest, WithoutAPlayerTheFirstMatchShowsNoCoinsNoAdsAndNoWithdrawal) {
    PlayOffline();
    StartMatch();
    const auto state = State();
    EXPECT_EQ(state["coin"], 0);
    EXPECT_EQ(state["coinText"], "0");
    EXPECT_EQ(state["User"], "");
    EXPECT_FALSE(Usable("clickAdButton"));
    for (const char* hidden : {"earnCoinText", "withdrawarrow", "withdrawbtn", "withdrawtext"})
        EXPECT_FALSE(Visible(hidden)) << hidden;
    // 200 s is longer than the 180 s pause after a press, so a pause started by mistake would have
    // ended and enabled the button.
    Script("wait 200\n");
    EXPECT_FALSE(Usable("clickAdButton")) << "no pause routine ends a pause nobody began";
}

TEST_F(CoinsInTheMatchTest, AFinishedVideoCreditsTenAtOnceAndKeepsThemOnDisk) {
    SignIn();
    StartMatch();
    EXPECT_TRUE(Usable("clickAdButton")) << "a signed-in, connected player may watch at once";
    EXPECT_TRUE(Visible("earnCoinText"));
    EXPECT_TRUE(Visible("withdrawbtn"));
    Script("tap clickAdButton\n");
    EXPECT_TRUE(Playing());
    EXPECT_FALSE(Usable("clickAdButton"));
    EXPECT_FALSE(Visible("earnCoinText"));
    // Stops just short of the video's 15 s, so the credit is shown to come at its end and not
    // during it.
    Script("wait 14.9\n");
    EXPECT_EQ(State()["coin"], 0);
    Script("wait 0.1\n");
    const auto state = State();
    EXPECT_FALSE(Playing());
    EXPECT_EQ(state["coin"], 10);
    EXPECT_EQ(state["coinText"], "10");
    EXPECT_EQ(state["coinstring"], "10");
    EXPECT_EQ(StoredOnDisk()["coin"], 10) << "a crash now keeps the credit";
    EXPECT_FALSE(Usable("clickAdButton")) << "paused for 180 s";
    // The pause counts from the press, not from the end of the video: 14.9 + 0.1 + 165 = 180 s.
    Script("wait 165\n");
    EXPECT_TRUE(Usable("clickAdButton"));
    EXPECT_TRUE(Visible("earnCoinText"));
}

TEST_F(CoinsInTheMatchTest, TheRestingAdButtonCountsDownToTheNextVideo) {
    SignIn();
    StartMatch();
    Script("wait 181\n");
    EXPECT_FALSE(Visible("adCountdownText")) << "nothing to count down before a press";
    Script("tap clickAdButton\n");
    EXPECT_TRUE(Visible("adCountdownText"));
    EXPECT_EQ(Show("adCountdownText")["text"], "Next video in 3:00");
    // 19 s after the press 161 s are left, which is 2:41.
    Script("wait 19\n");
    EXPECT_EQ(Show("adCountdownText")["text"], "Next video in 2:41");
    // Now 169.5 s have passed and 10.5 s are left; the text rounds up to whole seconds, so it
    // shows 0:11.
    Script("wait 150.5\n");
    EXPECT_EQ(Show("adCountdownText")["text"], "Next video in 0:11");
    // At 179.9 s the remaining 0.1 s still shows as 0:01, so the text does not reach zero while
    // the button rests. The 0.2 s that follow pass the 180 s mark.
    Script("wait 10.4\n");
    EXPECT_EQ(Show("adCountdownText")["text"], "Next video in 0:01");
    EXPECT_FALSE(Usable("clickAdButton"));
    Script("wait 0.2\n");
    EXPECT_TRUE(Usable("clickAdButton"));
    EXPECT_FALSE(Visible("adCountdownText")) << "the button can be used again";
    EXPECT_TRUE(Visible("earnCoinText"));
}

TEST_F(CoinsInTheMatchTest, ASkippedOrFailedVideoEarnsNothingAndStillPausesTheButton) {
    const struct {
        const char* name;
        const char* before;  // script lines before the press
        const char* after;   // and after it
    } cases[] = {
        {"closed early", "", "wait 3\ntap adCloseButton\n"},
        {"failed to play", "ad fail\n", ""},
    };
    SignIn();
    StoreCoins(40);
    for (const auto& c : cases) {
        StartMatch();
        Script(std::string(c.before) + "tap clickAdButton\n" + c.after);
        EXPECT_FALSE(Playing()) << c.name;
        EXPECT_FALSE(Usable("clickAdButton")) << c.name;
        // Waits past the 15 s a full video takes, so a credit that came late would be seen too.
        Script("wait 20\n");
        EXPECT_EQ(State()["coin"], 40) << c.name;
        EXPECT_EQ(State()["coinText"], "40") << c.name;
        EXPECT_EQ(StoredOnDisk()["coin"], 40) << c.name;
        // Both cases share one app, so the match is left here; otherwise the next StartMatch would
        // find no mode button to tap.
        Script("back\ntap ConfirmScreenYesButton\n");
    }
}

TEST_F(CoinsInTheMatchTest, APersonsTapsReachOnlyTheVideoWhileItPlays) {
    SignIn();
    StartMatch();
    auto reached = [this](const char* name) {
        const auto& o = *engine().Find(name);
        // Lays the scene out anew on each call, because the overlay comes and goes between calls,
        // and asks what a press at the object's own position would hit. A covered object gives
        // "nothing" or the name of what lies over it.
        const auto* hit = engine::HitTest(engine::LayOut(*engine().activeScene()), {o.position().x, o.position().y});
        return hit ? hit->name : std::string("nothing");
    };
    EXPECT_EQ(reached("diceRollButton"), "diceRollButton");
    Script("tap clickAdButton\n");
    for (const char* behind : {"diceRollButton", "clickAdButton", "withdrawbtn"})
        EXPECT_EQ(reached(behind), "nothing") << behind;
    EXPECT_EQ(reached("adCloseButton"), "adCloseButton");
    Script("wait 15\n");
    EXPECT_EQ(reached("diceRollButton"), "diceRollButton");
}

TEST_F(CoinsInTheMatchTest, AWinShowsNoVideoToAPlayerWhoIsNotSignedIn) {
    PlayOffline();
    StartMatch("TwoPlayersButton");
    RedOneStepFromWinning();
    WinWithRed();
    EXPECT_TRUE(Visible("redWinScreen"));
    EXPECT_FALSE(Playing());
}

TEST_F(CoinsInTheMatchTest, AWinShowsASignedInPlayerAVideoThatEarnsLikeAnyOther) {
    SignIn();
    StartMatch("TwoPlayersButton");
    RedOneStepFromWinning();
    WinWithRed();
    EXPECT_TRUE(Visible("redWinScreen"));
    EXPECT_TRUE(Playing());
    EXPECT_TRUE(Usable("clickAdButton")) << "the video after a win leaves the ad button alone";
    Script("wait 15\n");
    EXPECT_EQ(State()["coin"], 10);
    EXPECT_EQ(StoredOnDisk()["coin"], 10);
}

TEST_F(CoinsInTheMatchTest, NoConnectionAtTheStartClosesAdsAndWithdrawalsButNotTheVideoAfterAWin) {
    SignIn();
    // The network goes off before the match starts and comes back during it. The later checks show
    // that the start decides for the ad button, while the video after a win still plays.
    Script("network off\n");
    StartMatch("TwoPlayersButton");
    EXPECT_FALSE(Usable("clickAdButton"));
    for (const char* hidden : {"earnCoinText", "withdrawarrow", "withdrawbtn", "withdrawtext"})
        EXPECT_FALSE(Visible(hidden)) << hidden;
    Script("wait 0.1\n");
    EXPECT_EQ(State()["nameText"], "Rahim") << "the name is read all the same";
    Script("network on\nwait 200\n");
    EXPECT_FALSE(Usable("clickAdButton")) << "for the whole match";
    RedOneStepFromWinning();
    WinWithRed();
    EXPECT_TRUE(Playing());
}

TEST_F(CoinsInTheMatchTest, QuittingKeepsTheLiveCount) {
    SignIn();
    StartMatch();
    GameManagerTestAccess::Coin(Gm()) = 70;  // a count the store has not seen
    // No time passes between setting the count and quitting, so the 70 on disk comes from the quit
    // itself.
    Script("quit\n");
    EXPECT_EQ(StoredOnDisk()["coin"], 70);
}

TEST_F(CoinsInTheMatchTest, TheWithdrawalButtonOpensTheDialogBelowTenThousandAndTheScreenFromIt) {
    SignIn();
    // One coin below the limit. The second half stores 9990 and earns 10 from a video, landing on
    // exactly 10000, which shows that the limit itself is enough.
    StoreCoins(9999);
    StartMatch();
    Script("tap withdrawbtn\n");
    EXPECT_TRUE(Visible("withdrawDialog"));
    Script("tap withdrawbtn\n");
    EXPECT_TRUE(Visible("withdrawDialog")) << "a second press leaves it shown";
    Script("tap withdrawOkButton\n");
    EXPECT_FALSE(Visible("withdrawDialog"));
    EXPECT_EQ(SceneName(), "Ludo");

    Script("back\ntap ConfirmScreenYesButton\n");
    StoreCoins(9990);
    StartMatch();
    Script("tap clickAdButton\nwait 15\ntap withdrawbtn\n");
    ASSERT_EQ(SceneName(), "Withdraw");
    // The withdraw screen reports its coins as a string, where the match reports a number.
    EXPECT_EQ(State()["coin"], "10000");
    EXPECT_EQ(State()["coinString"], "10000");
}

}  // namespace
