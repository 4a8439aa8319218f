/*
 * Checks which names stand at the corners of the board, and that names and sound settings survive
 * a payout that empties the coin store. The tests sign in, set names through the settings screen
 * where needed, and read the tags in a running match.
 */
#include <fstream>

#include "coin_fixture.h"
#include "scenes/player_preferences.h"

namespace {

using coins_testing::CoinTest;

class PlayerNamesTest : public CoinTest {
protected:
    // Reads the raw bytes so that two readings can be compared exactly. A file that is missing
    // gives an empty string.
    std::string FileText() {
        std::ifstream in(scenes::PlayerPreferences::FileIn(dir_.path()), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// The player's corner depends on the mode: yellow against the computer, red with two players.
TEST_F(PlayerNamesTest, TheSignedInPlayerIsNamedAtTheirOwnCorner) {
    SignIn();
    StartMatch("ComputerPlayerButton");
    EXPECT_EQ(Show("yellowNameTag")["text"], "Rahim");
    EXPECT_EQ(Show("redNameTag")["text"], "Computer");
    Script("back\ntap ConfirmScreenYesButton\n");
    StartMatch("TwoPlayersButton");
    EXPECT_EQ(Show("redNameTag")["text"], "Rahim");
    EXPECT_EQ(Show("yellowNameTag")["text"], "Player 2");
}

TEST_F(PlayerNamesTest, ThePreferencesFileOutlivesAPayoutThatEmptiesTheStore) {
    SignIn();
    Script("tap SettingsButton\ntype playerName1Field Ayesha\ntype playerName2Field Nusrat\ntap soundButton\nback\n");
    const std::string kept = FileText();
    ASSERT_NE(kept.find("Ayesha"), std::string::npos);
    // 10000 is the least that opens the withdrawal screen instead of the dialog.
    StoreCoins(10000);
    StartMatch("TwoPlayersButton");
    Script("tap withdrawbtn\ntap selectPaypalButton\ntype paypalEmail rahim.pay@example.com\ntap PaypalSubmitButton\n"
           "wait 0.2\n");
    ASSERT_EQ(State()["paypalConfirm"], "Withdraw Successfull");
    EXPECT_EQ(Script("store\n"), "{}\n");
    EXPECT_EQ(FileText(), kept);
    EXPECT_FALSE(engine().soundOn());
    Script("back\n");
    ASSERT_EQ(SceneName(), "Ludo");
    EXPECT_EQ(Show("redNameTag")["text"], "Ayesha");
    EXPECT_EQ(Show("yellowNameTag")["text"], "Nusrat");
}

}  // namespace
