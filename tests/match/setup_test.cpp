/*
 * Checks how a match stands once its scene is set up. The parameterised test builds a harness in
 * one mode and compares tokens, places, frames, die and screens with that mode's row, so covering
 * another mode takes just another row. Plain tests then cover the reset of contact names on a
 * reload, the coins read back from the store, and the fields of the written state. The contact
 * names live outside the harness, so a test can change them directly.
 */
#include <gtest/gtest.h>

#include <set>

#include "match_fixture.h"

namespace match::testing {
namespace {

// The two hidden sets list exceptions to being visible, while shownFrames lists what is on. An
// empty hidden set therefore means all are shown, but an empty shownFrames would mean no frame at
// all.
struct ModeSetup {
    std::int32_t mode;
    const char* turn;
    std::set<Colour> hiddenTokens;
    std::set<std::string> hiddenPlaces;
    std::set<std::string> shownFrames;
    const char* dieAt;  // the place object whose position the die has
    friend void PrintTo(const ModeSetup& m, std::ostream* os) { *os << "mode " << m.mode; }
};

class SetupTest : public ::testing::TestWithParam<ModeSetup> {};

TEST_P(SetupTest, PreparesTheModeAsItsTableSays) {
    const ModeSetup& want = GetParam();
    MatchHarness h(want.mode);
    EXPECT_EQ(h.Turn(), want.turn);
    for (Colour c : kColours)
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(h.Visible(h.TokenName(c, k)), !want.hiddenTokens.contains(c)) << h.TokenName(c, k);
            EXPECT_EQ(h.Steps(c, k), 0);
            EXPECT_EQ(ContactName(c, k), "none");
            EXPECT_FALSE(h.Visible(h.TokenName(c, k) + "Border"));
            // No roll has been made yet, so no token may be picked, whichever colour has the turn.
            EXPECT_FALSE(h.ButtonOf(h.TokenButton(c, k)).interactable);
            // Recorded before the setup hides anything.
            EXPECT_EQ(MatchHarness::Access::YardPos(h.gm(), c, k), h.Find(h.TokenName(c, k)).position());
        }
    for (const char* place : {"redPlace", "greenPlace", "yellowPlace", "bluePlace"})
        EXPECT_EQ(h.Visible(place), !want.hiddenPlaces.contains(place)) << place;
    for (const char* frame : {"frameRed", "frameGreen", "frameYellow", "frameBlue"})
        EXPECT_EQ(h.Visible(frame), want.shownFrames.contains(frame)) << frame;
    for (const char* screen : {"redWinScreen", "greenWinScreen", "yellowWinScreen", "blueWinScreen",
                               "ConfirmScreen", "MatchCompletedScreen", "withdrawDialog"})
        EXPECT_FALSE(h.Visible(screen)) << screen;
    for (int v = 1; v <= 6; ++v) EXPECT_FALSE(h.Visible("dice" + std::to_string(v) + "rollAnimation"));
    EXPECT_FALSE(h.Visible("diceAnimation"));
    // The die and its tap target are separate objects, so both must have been moved to the
    // starting colour's place.
    EXPECT_EQ(h.Find("diceRoll").position(), h.Find(want.dieAt).position());
    EXPECT_EQ(h.Find("diceRollButton").position(), h.Find(want.dieAt).position());
    EXPECT_TRUE(h.ButtonOf("diceRollButton").AcceptsTap());
    const bool computer = want.mode == rules::kComputerMode;
    EXPECT_EQ(h.Visible("computerplace"), computer);
    EXPECT_EQ(h.Visible("cyellowPlace"), computer);
    EXPECT_FALSE(h.Visible("credPlace"));
    EXPECT_EQ(h.engine().targetFrameRate(), 30);
    EXPECT_EQ(h.engine().vSyncCount(), 1);
}

const std::set<std::string> kNoPlaces;
// Mode 2 hides two colours, mode 3 hides blue and mode 4 none. Mode 5 hides the tokens of two
// colours but all four ordinary places. In modes 0 and 7 all four frames stay visible, because no
// setup runs to pick one.
INSTANTIATE_TEST_SUITE_P(
    EveryMode, SetupTest,
    ::testing::Values(
        ModeSetup{2, "RED", {Colour::Green, Colour::Blue}, {"greenPlace", "bluePlace"}, {"frameRed"}, "redDiceRoll"},
        ModeSetup{3, "RED", {Colour::Blue}, {"bluePlace"}, {"frameRed"}, "redDiceRoll"},
        ModeSetup{4, "RED", {}, {}, {"frameRed"}, "redDiceRoll"},
        ModeSetup{5, "YELLOW", {Colour::Green, Colour::Blue},
                  {"redPlace", "greenPlace", "yellowPlace", "bluePlace"}, {"frameYellow"}, "cYellowDicePlace"},
        // A mode the menu never sets: nothing is set up.
        ModeSetup{0, "none", {}, {}, {"frameRed", "frameGreen", "frameYellow", "frameBlue"}, "redDiceRoll"},
        ModeSetup{7, "none", {}, {}, {"frameRed", "frameGreen", "frameYellow", "frameBlue"}, "redDiceRoll"}),
    [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

TEST(SetupTest, ContactNamesReadNoneWhenTheSceneIsLoadedAgain) {
    MatchHarness h(2);
    greenPlayerIII_ColName = "Block7";  // a hidden token's name left from a previous match
    redPlayerI_ColName = "Star";
    // Both names were overwritten after the harness was built, so the "none" read below has to
    // come from the reload.
    h.engine().LoadScene("Ludo");
    h.Frames(1);
    for (Colour c : kColours)
        for (int k = 1; k <= 4; ++k) EXPECT_EQ(ContactName(c, k), "none");
}

TEST(SetupTest, ShowsTheStoredCoinsAndClosesTheCoinEntryWithoutASignedInPlayer) {
    std::int32_t stored = 0;
    {
        MatchHarness first(4);
        first.engine().store().SetInt("coin", 130);
        // The coins must be saved before the second harness is built, since it starts from the
        // same data directory.
        first.engine().store().Save();
        MatchHarness again(4, std::nullopt, first.dataDir());
        stored = MatchHarness::Access::Coin(again.gm());
        EXPECT_EQ(again.Find("coinText").GetComponent<engine::Label>()->text, "130");
        EXPECT_FALSE(again.ButtonOf("clickAdButton").interactable);
        for (const char* hidden : {"earnCoinText", "withdrawarrow", "withdrawbtn", "withdrawtext"})
            EXPECT_FALSE(again.Visible(hidden)) << hidden;
        EXPECT_TRUE(again.Visible("nameText"));
    }
    EXPECT_EQ(stored, 130);
}

TEST(SetupTest, StateNamesEveryFieldAsTheGameDoes) {
    MatchHarness h(3);
    nlohmann::json state;
    h.gm().WriteState(state);
    // These keys sample the ends of the numbered groups. The size check below, whose terms add up
    // to 70, also fails on an added or dropped field that is not named here.
    for (const char* key : {"playerTurn", "currentPlayerName", "currentPlayer", "selectDiceNumAnimation",
                            "redPlayer1Steps", "bluePlayer4Steps", "totalRedInHouse", "totalBlueInHouse", "coin",
                            "redPlayerI_ColName", "yellowPlayerIII_ColName", "bluePlayerIV_ColName",
                            "howManyPlayers", "redMovementBlock", "blueMovementBlock", "redPlayer1Pos",
                            "bluePlayer4Pos", "gameId", "myPlacementId", "coinstring", "coinText", "User", "auth"})
        EXPECT_TRUE(state.contains(key)) << key;
    // Turn and roll, steps, in-house counts, coin, contact names, mode, track lists, yard
    // positions, the coin economy's six and the greeting's uid and nameText.
    EXPECT_EQ(state.size(), 4u + 16u + 4u + 1u + 16u + 1u + 4u + 16u + 6u + 2u);
    // A token with n steps stands on element n - 1, so at 57 steps it is on the last one.
    EXPECT_EQ(state["redMovementBlock"].size(), 57u);
    EXPECT_EQ(state["redMovementBlock"].front(), "Star") << "red's start square is safe";
    EXPECT_EQ(state["redMovementBlock"].back(), "RedHouse6");
    const auto& yard = state["bluePlayer4Pos"];
    const auto& token = h.Find("bluePlayer4").position();
    EXPECT_EQ(yard, (nlohmann::json{{"x", token.x}, {"y", token.y}, {"z", token.z}}))
        << "a hidden colour's yard positions are recorded too";
    EXPECT_EQ(state["myPlacementId"], "rewardedVideo");
    EXPECT_EQ(state["User"], "");
    EXPECT_EQ(state["playerTurn"], "RED");
    // No token has moved yet, so there is no last mover to name.
    EXPECT_EQ(state["currentPlayerName"], "none");
    EXPECT_EQ(state["howManyPlayers"], 3);
}

}  // namespace
}  // namespace match::testing
