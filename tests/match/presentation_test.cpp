/*
 * Checks the texts and markers drawn around the board against the state of the match. The corner
 * name and wording functions are called directly with tables of cases, while the other tests play
 * rigged rolls in a headless harness and look up scene objects by name. What a routine changes is
 * drawn a frame later, so those tests call Drawn between a move and the checks on it. Whether an
 * object is shown and what its label says are separate checks, as a label can be read while
 * hidden.
 */
#include <gtest/gtest.h>

#include "match_fixture.h"
#include "scenes/content/corner_names.h"
#include "scenes/player_preferences.h"
#include "support/temp_dir.h"

// What is drawn around the match: names, the turn banner, the no-move note, the trail and
// the places on the win screens.
namespace match::testing {
namespace {

using scenes::PlayerPreferences;

// Find throws when no object has the name, so a misspelt name ends the test instead of comparing
// as empty text.
std::string Text(MatchHarness& h, const std::string& name) { return h.Find(name).GetComponent<engine::Label>()->text; }
std::string Tag(Colour c) { return std::string(LowerName(c)) + "NameTag"; }
// What the match did in a routine is drawn from the next frame on.
void Drawn(MatchHarness& h) { h.Frames(1); }

// Kept names belong to seats in turn order, not to colours. With two players yellow is seat 2 and
// takes the second kept name; with three it is seat 3, whose kept name is empty, so it falls back
// to "Player 3". A colour that is not in play gives an empty string, and so does mode 0.
TEST(CornerNameTest, EachModeNamesItsColoursInTurnOrder) {
    PlayerPreferences kept;
    kept.names = {"", "Rahim", "", "Nusrat"};
    struct Case {
        std::int32_t mode;
        Colour colour;
        // A reference, so the preferences a case names must outlive the table; both are locals
        // declared before it.
        const PlayerPreferences& prefs;
        const char* signedIn;
        const char* shown;
    };
    const PlayerPreferences none;
    const Case cases[] = {
        {2, kRed, none, "", "Player 1"},
        {2, kYellow, none, "", "Player 2"},
        {2, kGreen, none, "", ""},
        {2, kYellow, kept, "", "Rahim"},
        {3, kGreen, none, "", "Player 2"},
        {3, kYellow, kept, "", "Player 3"},
        {3, kBlue, kept, "", ""},
        {4, kBlue, kept, "", "Nusrat"},
        {4, kRed, kept, "Ayesha", "Ayesha"},  // the signed-in player stands for an unnamed seat 1
        {4, kGreen, kept, "Ayesha", "Rahim"},
        {5, kRed, kept, "Ayesha", "Computer"},
        {5, kYellow, kept, "", "You"},
        {5, kYellow, kept, "Ayesha", "Ayesha"},
        {5, kGreen, kept, "Ayesha", ""},
        {0, kRed, none, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scenes::ludo::CornerName(c.colour, c.mode, c.prefs, c.signedIn), c.shown)
            << "mode " << c.mode << " " << Id(c.colour) << " signed in as '" << c.signedIn << "'";
    // The table covers an unnamed seat 1, where the signed-in name steps in. Here both names
    // exist, which settles their order.
    PlayerPreferences first;
    first.names[0] = "Tania";
    EXPECT_EQ(scenes::ludo::CornerName(kRed, 2, first, "Ayesha"), "Tania") << "a kept name wins";
}

TEST(CornerNameTest, PlacesAndTurnsReadAsWords) {
    EXPECT_EQ(scenes::ludo::PlaceText(1), "1st");
    EXPECT_EQ(scenes::ludo::PlaceText(2), "2nd");
    EXPECT_EQ(scenes::ludo::PlaceText(3), "3rd");
    EXPECT_EQ(scenes::ludo::PlaceText(4), "4th");
    EXPECT_EQ(scenes::ludo::TurnText(kBlue, 4), "Blue's turn");
    EXPECT_EQ(scenes::ludo::TurnText(kYellow, 5), "Your turn");
    EXPECT_EQ(scenes::ludo::TurnText(kRed, 5), "Computer's turn");
}

TEST(NameTagTest, TheCornersInPlayShowTheKeptNamesAndTheOthersNone) {
    testing_support::TempDir dir;
    PlayerPreferences prefs;
    prefs.names = {"Ayesha", "", "Rahim", ""};
    engine::Log log;
    // Saved before any harness is built, since each one below opens on this directory. It is an
    // ASSERT because without the file every case would fail for the wrong reason.
    ASSERT_TRUE(prefs.Save(PlayerPreferences::FileIn(dir.path()), log));
    struct Case {
        std::int32_t mode;
        std::array<const char*, 4> shown;  // red, green, yellow, blue; null: hidden
    };
    // With two players yellow is seat 2, whose kept name is empty, so it reads "Player 2" and the
    // third name goes unused; with three or four it is seat 3 and takes that name. Against the
    // computer the kept names are not used.
    const Case cases[] = {
        {2, {"Ayesha", nullptr, "Player 2", nullptr}},
        {3, {"Ayesha", "Player 2", "Rahim", nullptr}},
        {4, {"Ayesha", "Player 2", "Rahim", "Player 4"}},
        {5, {"Computer", nullptr, "You", nullptr}},
    };
    for (const auto& c : cases) {
        MatchHarness h(c.mode, std::nullopt, dir.path());
        for (Colour colour : kColours) {
            const char* shown = c.shown[static_cast<std::size_t>(Index(colour))];
            EXPECT_EQ(h.Visible(Tag(colour)), shown != nullptr) << "mode " << c.mode << " " << Id(colour);
            if (shown) {
                EXPECT_EQ(Text(h, Tag(colour)), shown) << "mode " << c.mode;
            }
        }
    }
}

TEST(TurnBannerTest, EachNewTurnIsAnnouncedForASecondAndAHalfAndARollThatMovesNothingSaysSo) {
    MatchHarness h(4);
    EXPECT_TRUE(h.Visible("turnBanner"));
    EXPECT_EQ(Text(h, "turnBanner"), "Red's turn");
    EXPECT_FALSE(h.Visible("noMoveText"));
    // 1.5 s is 45 frames at 30 a second, on top of the one the harness ran while starting, so the
    // opening banner has had its full time.
    h.RunFor(1.5);
    EXPECT_FALSE(h.Visible("turnBanner"));

    h.RollAndOffer(3);  // nothing out of the yard: the turn passes
    Drawn(h);
    EXPECT_EQ(h.Turn(), "GREEN");
    EXPECT_TRUE(h.Visible("noMoveText"));
    EXPECT_EQ(Text(h, "noMoveText"), "No move");
    EXPECT_TRUE(h.Visible("turnBanner"));
    EXPECT_EQ(Text(h, "turnBanner"), "Green's turn");
    // The banner's outline takes the colour of the yard whose turn it is.
    EXPECT_EQ(h.Find("turnBanner").appearance.stroke, h.Find("GreenYard").appearance.fill);
    h.RunFor(1.5);
    EXPECT_FALSE(h.Visible("noMoveText"));
    EXPECT_FALSE(h.Visible("turnBanner"));

    // A six keeps the turn: no banner; a move is no "No move".
    h.RollAndOffer(6);
    // A six brings the token out of the yard onto step 1, a walk of a single square.
    h.Move(kGreen, 1, 1);
    EXPECT_EQ(h.Turn(), "GREEN");
    EXPECT_FALSE(h.Visible("turnBanner"));
    EXPECT_FALSE(h.Visible("noMoveText"));
    // The two that follows ends green's turn, so the banner returns for yellow, while the note
    // stays hidden because a token did move.
    h.RollAndOffer(2);
    h.Move(kGreen, 1, 2);
    Drawn(h);
    EXPECT_EQ(h.Turn(), "YELLOW");
    EXPECT_EQ(Text(h, "turnBanner"), "Yellow's turn");
    EXPECT_TRUE(h.Visible("turnBanner"));
    EXPECT_FALSE(h.Visible("noMoveText"));
}

TEST(TurnBannerTest, AgainstTheComputerTheBannerSpeaksToThePerson) {
    MatchHarness h(5);
    EXPECT_EQ(Text(h, "turnBanner"), "Your turn");
    h.RollAndOffer(2);
    Drawn(h);
    EXPECT_EQ(h.Turn(), "RED");
    EXPECT_TRUE(h.Visible("noMoveText"));
    EXPECT_EQ(Text(h, "turnBanner"), "Computer's turn");
    // Nobody taps the die on this turn, so the value has to be waiting before the computer rolls
    // by itself.
    h.engine().rigged().Push(4);
    h.RunFor(0.35 + 0.8 + 0.1);  // the computer's roll moves nothing either
    EXPECT_EQ(h.Turn(), "YELLOW");
    EXPECT_TRUE(h.Visible("noMoveText"));
    EXPECT_EQ(Text(h, "turnBanner"), "Your turn");
}

// Collects the shown dots in the order of their numbers, so comparing the result with a list
// checks their order as well as their places.
std::vector<engine::Vec3> TrailDots(MatchHarness& h) {
    std::vector<engine::Vec3> shown;
    for (int i = 1; i <= 6; ++i)
        if (auto& dot = h.Find("trailDot" + std::to_string(i)); dot.activeInHierarchy()) shown.push_back(dot.position());
    return shown;
}

TEST(MoveTrailTest, TheLastMoveLeavesDotsWhereItStartedAndOnTheSquaresItPassed) {
    MatchHarness h(2);
    EXPECT_TRUE(TrailDots(h).empty());
    const engine::Vec3 yard = MatchHarness::Access::YardPos(h.gm(), kRed, 1);
    h.RollAndOffer(6);
    h.Move(kRed, 1, 1);
    Drawn(h);
    EXPECT_EQ(TrailDots(h), std::vector<engine::Vec3>{yard});
    // The token goes from step 1 to step 5. Dots stay on 1, 2, 3 and 4, and none is put on 5,
    // where the token now stands.
    h.RollAndOffer(4);
    h.Move(kRed, 1, 4);
    Drawn(h);
    EXPECT_EQ(TrailDots(h), (std::vector<engine::Vec3>{h.SquareOf(kRed, 1), h.SquareOf(kRed, 2), h.SquareOf(kRed, 3),
                                                       h.SquareOf(kRed, 4)}));
    // A token sent back to its yard is no move of its own.
    h.SetSteps(kRed, 1, 0);
    EXPECT_EQ(TrailDots(h).size(), 4u);
    // The next move replaces the trail.
    h.RollAndOffer(6);
    // Yellow leaves its yard by one square, so a single dot at its yard place takes over from
    // red's four.
    h.Move(kYellow, 2, 1);
    Drawn(h);
    EXPECT_EQ(TrailDots(h), std::vector<engine::Vec3>{MatchHarness::Access::YardPos(h.gm(), kYellow, 2)});
}

// Three tokens home and the fourth six squares from the end; it then walks home.
void WalksItsLastTokenHome(MatchHarness& h, Colour c) {
    // SetSteps adds to the colour's count of tokens in the house for each token placed at 57, so
    // the last one to arrive completes the four.
    for (int k = 1; k <= 3; ++k) h.SetSteps(c, k, 57);
    h.SetSteps(c, 4, 51);
    // SetTurn only writes whose turn it is, so the dice are initialised after it and before the
    // roll.
    h.SetTurn(c);
    h.gm().InitializeDice();
    // Exactly the number needed: 51 + 6 = 57, the end of the track.
    h.RollAndOffer(6);
    h.Move(c, 4, 6);
}

TEST(WinPlaceTest, EachWinScreenShowsItsColoursPlaceAndTheBannerStopsWithTheMatch) {
    MatchHarness h(4);
    // The finishing order differs from the turn order, so a place worked out from the colour would
    // fail. The third finisher ends the match, and yellow, left over, gets no badge.
    const std::pair<Colour, const char*> finishers[] = {{kBlue, "1st"}, {kRed, "2nd"}, {kGreen, "3rd"}};
    for (const auto& [c, place] : finishers) {
        WalksItsLastTokenHome(h, c);
        Drawn(h);
        const std::string badge = std::string(LowerName(c)) + "WinPlace";
        EXPECT_TRUE(h.Visible(badge)) << badge;
        EXPECT_EQ(Text(h, badge), place) << badge;
    }
    EXPECT_FALSE(h.Visible("yellowWinPlace"));
    // Long enough for a banner already showing to run out, so one seen after this would belong to
    // a turn begun after the end.
    h.RunFor(1.5);
    EXPECT_FALSE(h.Visible("turnBanner"));
    EXPECT_TRUE(h.Visible("MatchCompletedScreen"));
    EXPECT_EQ(Text(h, "blueWinPlace"), "1st") << "places never change once given";
}

}  // namespace
}  // namespace match::testing
