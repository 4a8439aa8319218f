#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "match_fixture.h"
#include "platform/engine/contrast.h"
#include "platform/engine/layout.h"
#include "authoring/corner_names.h"
#include "scenes/palette.h"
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

TEST(CornerNameTest, EachModeNamesItsColoursInTurnOrder) {
    PlayerPreferences kept;
    kept.names = {"", "Rahim", "", "Nusrat"};
    struct Case {
        std::int32_t mode;
        Colour colour;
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
        EXPECT_EQ(authoring::match_scene::CornerName(c.colour, c.mode, c.prefs, c.signedIn), c.shown)
            << "mode " << c.mode << " " << Id(c.colour) << " signed in as '" << c.signedIn << "'";
    PlayerPreferences first;
    first.names[0] = "Tania";
    EXPECT_EQ(authoring::match_scene::CornerName(kRed, 2, first, "Ayesha"), "Tania") << "a kept name wins";
}

TEST(CornerNameTest, PlacesTurnsAndRollsReadAsWords) {
    EXPECT_EQ(authoring::match_scene::PlaceText(1), "1st");
    EXPECT_EQ(authoring::match_scene::PlaceText(2), "2nd");
    EXPECT_EQ(authoring::match_scene::PlaceText(3), "3rd");
    EXPECT_EQ(authoring::match_scene::PlaceText(4), "4th");
    EXPECT_EQ(authoring::match_scene::TurnText("Ayesha", false), "Ayesha's turn");
    EXPECT_EQ(authoring::match_scene::TurnText("Ayesha", true), "Your turn");
    EXPECT_EQ(authoring::match_scene::TurnText("Computer", false), "Computer's turn");
    EXPECT_EQ(authoring::match_scene::NothingMovedText(3), "Rolled 3: no token can move");
    EXPECT_EQ(authoring::match_scene::NothingMovedText(6), "Rolled 6: no token can move");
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

// Kept names for the four seats: red, green, yellow, blue in turn order.
std::filesystem::path NamedSeats(const testing_support::TempDir& dir) {
    PlayerPreferences prefs;
    prefs.names = {"Ayesha", "", "Rahim", ""};
    engine::Log log;
    EXPECT_TRUE(prefs.Save(PlayerPreferences::FileIn(dir.path()), log));
    return dir.path();
}

engine::Vec3 YardCentre(MatchHarness& h, Colour c) { return h.gm().of(c).winScreen->position(); }

TEST(TurnBannerTest, TheBannerNamesThePlayerForTheWholeTurn) {
    testing_support::TempDir dir;
    MatchHarness h(4, std::nullopt, NamedSeats(dir));
    Drawn(h);
    EXPECT_TRUE(h.Visible("turnBanner"));
    EXPECT_EQ(Text(h, "turnBanner"), "Ayesha's turn");
    EXPECT_EQ(h.Find("turnBanner").appearance.stroke, h.Find("RedYard").appearance.fill);
    h.RunFor(30);  // a slow thumb: the turn, and the banner, go on
    EXPECT_TRUE(h.Visible("turnBanner"));
    EXPECT_EQ(Text(h, "turnBanner"), "Ayesha's turn");

    // The die rolling and the offer are still the same turn; a six keeps it.
    h.Roll(6);
    h.RunFor(0.5);
    EXPECT_EQ(Text(h, "turnBanner"), "Ayesha's turn");
    h.RunFor(0.3);
    h.Move(kRed, 1, 1);
    Drawn(h);
    EXPECT_EQ(h.Turn(), "RED");
    EXPECT_TRUE(h.Visible("turnBanner"));
    EXPECT_EQ(Text(h, "turnBanner"), "Ayesha's turn");

    struct Step {
        int roll;
        Colour mover;  // whose token walks one square... or none moves
        bool moves;
        const char* next;
        const char* nextColourYard;
    };
    const Step steps[] = {
        {2, kRed, true, "Player 2's turn", "GreenYard"},
        {4, kGreen, false, "Rahim's turn", "YellowYard"},
        {5, kYellow, false, "Player 4's turn", "BlueYard"},
        {1, kBlue, false, "Ayesha's turn", "RedYard"},
    };
    for (const auto& step : steps) {
        h.RollAndOffer(step.roll);
        if (step.moves) h.Move(step.mover, 1, step.roll);
        Drawn(h);
        EXPECT_EQ(Text(h, "turnBanner"), step.next) << "after " << Id(step.mover);
        EXPECT_EQ(h.Find("turnBanner").appearance.stroke, h.Find(step.nextColourYard).appearance.fill);
        EXPECT_TRUE(h.Visible("turnBanner"));
    }
}

TEST(TurnBannerTest, TheRollThatMovesNothingStaysWithItsRollerUntilTheNextFaceShows) {
    testing_support::TempDir dir;
    MatchHarness h(4, std::nullopt, NamedSeats(dir));
    EXPECT_FALSE(h.Visible("noMoveText"));
    EXPECT_FALSE(h.Visible("rolledFace"));
    h.RollAndOffer(3);  // nothing out of the yard: the turn passes
    Drawn(h);
    ASSERT_EQ(h.Turn(), "GREEN");
    EXPECT_EQ(Text(h, "turnBanner"), "Player 2's turn");
    // With the player who rolled: over red's yard, and red's place keeps the face it rolled.
    EXPECT_TRUE(h.Visible("noMoveText"));
    EXPECT_EQ(Text(h, "noMoveText"), "Rolled 3: no token can move");
    EXPECT_EQ(h.Find("noMoveText").position(), YardCentre(h, kRed));
    EXPECT_EQ(h.Find("noMoveText").appearance.stroke, h.Find("RedYard").appearance.fill);
    EXPECT_TRUE(h.Visible("rolledFace"));
    EXPECT_EQ(h.Find("rolledFace").appearance.variant, 3);
    EXPECT_EQ(h.Find("rolledFace").position(), h.gm().of(kRed).dicePlace->position());
    EXPECT_NE(h.Find("rolledFace").position(), h.gm().diceRoll->position()) << "the die went on to green";

    // However long green waits, and while green's die tumbles, red's roll stays readable.
    h.RunFor(20);
    EXPECT_TRUE(h.Visible("noMoveText"));
    EXPECT_TRUE(h.Visible("rolledFace"));
    h.Roll(5);
    h.RunFor(0.2);
    EXPECT_TRUE(h.Visible("rolledFace"));
    EXPECT_TRUE(h.Visible("noMoveText"));
    h.RunFor(0.1);  // green's face is up: its value is the one to read now
    Drawn(h);
    EXPECT_FALSE(h.Visible("rolledFace"));
    EXPECT_FALSE(h.Visible("noMoveText"));

    // Green's five moves nothing either: the note goes with green.
    h.RunFor(0.5);
    Drawn(h);
    ASSERT_EQ(h.Turn(), "YELLOW");
    EXPECT_EQ(Text(h, "noMoveText"), "Rolled 5: no token can move");
    EXPECT_EQ(h.Find("noMoveText").position(), YardCentre(h, kGreen));
    EXPECT_EQ(h.Find("rolledFace").appearance.variant, 5);
    EXPECT_EQ(h.Find("rolledFace").position(), h.gm().of(kGreen).dicePlace->position());

    // A roll that moves a token is no "no move".
    h.RollAndOffer(6);
    h.Move(kYellow, 1, 1);
    Drawn(h);
    EXPECT_FALSE(h.Visible("noMoveText"));
    EXPECT_FALSE(h.Visible("rolledFace"));
}

TEST(TurnBannerTest, AgainstTheComputerTheBannerSpeaksToThePerson) {
    MatchHarness h(5);
    Drawn(h);
    EXPECT_EQ(Text(h, "turnBanner"), "Your turn");
    h.RollAndOffer(2);
    Drawn(h);
    EXPECT_EQ(h.Turn(), "RED");
    EXPECT_TRUE(h.Visible("noMoveText"));
    EXPECT_EQ(h.Find("noMoveText").position(), YardCentre(h, kYellow));
    EXPECT_EQ(Text(h, "turnBanner"), "Computer's turn");
    h.engine().rigged().Push(4);
    h.RunFor(0.35 + 0.2);  // the computer's die tumbles: the two is still there to read
    EXPECT_EQ(Text(h, "noMoveText"), "Rolled 2: no token can move");
    EXPECT_TRUE(h.Visible("rolledFace"));
    h.RunFor(0.8 - 0.2 + 0.1);  // the computer's roll moves nothing either
    EXPECT_EQ(h.Turn(), "YELLOW");
    EXPECT_TRUE(h.Visible("noMoveText"));
    EXPECT_EQ(Text(h, "noMoveText"), "Rolled 4: no token can move");
    EXPECT_EQ(h.Find("noMoveText").position(), YardCentre(h, kRed));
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

struct Box {
    float left, top, right, bottom;
};
Box BoxOf(const engine::GameObject& o) {
    return {o.position().x - o.size.width / 2, o.position().y - o.size.height / 2, o.position().x + o.size.width / 2,
            o.position().y + o.size.height / 2};
}
bool Overlap(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The standings are clear of the question, drawn above its shade, and no other shown object
// drawn above them lies over them.
void ExpectStandingsUncovered(MatchHarness& h) {
    const auto& places = h.Find("matchPlaces");
    const Box box = BoxOf(places);
    EXPECT_FALSE(Overlap(box, BoxOf(h.Find("MatchCompletedScreenDialog"))));
    EXPECT_GT(places.appearance.layer, h.Find("MatchCompletedScreen").appearance.layer);
    EXPECT_GE(box.top, 0);
    EXPECT_LE(box.bottom, scenes::palette::kCanvasHeight);
    for (const auto& o : h.engine().activeScene()->objects()) {
        if (!o->activeInHierarchy() || o.get() == &places || o->parent() == &places) continue;
        if (o->appearance.layer < places.appearance.layer) continue;
        EXPECT_FALSE(Overlap(box, BoxOf(*o))) << o->name << " lies over the standings";
    }
}

TEST(WinPlaceTest, EachWinScreenShowsItsColoursPlaceAndTheEndListsEveryoneByName) {
    testing_support::TempDir dir;
    MatchHarness h(4, std::nullopt, NamedSeats(dir));
    const std::pair<Colour, const char*> finishers[] = {{kBlue, "1st"}, {kRed, "2nd"}, {kGreen, "3rd"}};
    for (const auto& [c, place] : finishers) {
        WalksItsLastTokenHome(h, c);
        Drawn(h);
        const std::string badge = std::string(LowerName(c)) + "WinPlace";
        EXPECT_TRUE(h.Visible(badge)) << badge;
        EXPECT_EQ(Text(h, badge), place) << badge;
    }
    EXPECT_FALSE(h.Visible("yellowWinPlace"));
    EXPECT_FALSE(h.Visible("matchPlaces")) << "not before the question";
    h.RunFor(1.5);
    EXPECT_FALSE(h.Visible("turnBanner"));
    ASSERT_TRUE(h.Visible("MatchCompletedScreen"));
    EXPECT_EQ(Text(h, "blueWinPlace"), "1st") << "places never change once given";

    EXPECT_TRUE(h.Visible("matchPlaces"));
    const std::pair<const char*, const char*> rows[] = {
        {"1st   Player 4", "BlueYard"}, {"2nd   Ayesha", "RedYard"}, {"3rd   Player 2", "GreenYard"},
        {"4th   Rahim", "YellowYard"}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const std::string row = "matchPlace" + std::to_string(i + 1);
        EXPECT_TRUE(h.Visible(row));
        EXPECT_EQ(Text(h, row), rows[i].first);
        EXPECT_EQ(h.Find(row).appearance.stroke, h.Find(rows[i].second).appearance.fill) << row;
        EXPECT_TRUE(Overlap(BoxOf(h.Find(row)), BoxOf(h.Find("matchPlaces")))) << row << " inside its card";
    }
    ExpectStandingsUncovered(h);
}

TEST(WinPlaceTest, BeatingTheComputerSaysSoAndTheDieRests) {
    MatchHarness h(5);
    WalksItsLastTokenHome(h, kYellow);
    h.RunFor(1.5);
    ASSERT_TRUE(h.Visible("MatchCompletedScreen"));
    EXPECT_TRUE(h.Visible("yellowWinScreen"));
    EXPECT_EQ(Text(h, "yellowWinPlace"), "1st");
    EXPECT_EQ(Text(h, "matchPlace1"), "1st   You");
    EXPECT_EQ(Text(h, "matchPlace2"), "2nd   Computer");
    EXPECT_FALSE(h.Visible("matchPlace3"));
    EXPECT_FALSE(h.Visible("matchPlace4"));
    EXPECT_LT(h.Find("matchPlaces").size.height, 3 * h.Find("matchPlace1").size.height) << "a card for two rows";
    ExpectStandingsUncovered(h);
    // The die's spinning corner is covered by a plain place: there is nothing left to roll.
    EXPECT_FALSE(h.Visible("turnBanner"));
    EXPECT_TRUE(h.Visible("dieAtRest"));
    EXPECT_EQ(h.Find("dieAtRest").position(), h.gm().diceRoll->position());
    EXPECT_GE(h.Find("dieAtRest").size.width, h.gm().of(kRed).frame->size.width);
    EXPECT_GT(h.Find("dieAtRest").appearance.layer, h.gm().diceRoll->appearance.layer);
    EXPECT_LT(h.Find("dieAtRest").appearance.layer, h.Find("MatchCompletedScreen").appearance.layer);

    // Playing again starts a match with neither.
    h.Tap("MatchCompletedScreenYesButton");
    h.Frames(2);
    ASSERT_TRUE(h.InMatch());
    EXPECT_FALSE(h.Visible("matchPlaces"));
    EXPECT_FALSE(h.Visible("dieAtRest"));
}

// Every button shown can still be reached by a tap somewhere.
void ExpectEveryButtonReachable(MatchHarness& h, const std::string& when) {
    const auto layout = engine::LayOut(*h.engine().activeScene());
    for (const auto& o : h.engine().activeScene()->objects())
        if (o->activeInHierarchy() && o->GetComponent<engine::Button>()) {
            EXPECT_TRUE(engine::ReachablePoint(layout, *o).has_value()) << o->name << " covered " << when;
        }
}

TEST(TurnBannerTest, NeitherTheBannerNorTheNoteTakesATapFromAnyButton) {
    for (const std::int32_t mode : {2, 3, 4, 5}) {
        MatchHarness h(mode);
        Drawn(h);
        ExpectEveryButtonReachable(h, "at the start, mode " + std::to_string(mode));
        h.RollAndOffer(3);
        Drawn(h);
        ASSERT_TRUE(h.Visible("noMoveText"));
        ExpectEveryButtonReachable(h, "with the note, mode " + std::to_string(mode));
        h.RollAndOffer(6);
        Drawn(h);
        ExpectEveryButtonReachable(h, "with the offer, mode " + std::to_string(mode));
    }
}

TEST(LeaveQuestionTest, SaysTheMatchIsLostAndLeavingIsNotTheGreenAnswer) {
    MatchHarness h(4);
    h.engine().PressBack();
    h.Frames(1);
    ASSERT_TRUE(h.Visible("ConfirmScreen"));
    EXPECT_EQ(Text(h, "ConfirmScreenQuestion"), "Leave the match?");
    EXPECT_TRUE(h.Visible("ConfirmScreenWarning"));
    EXPECT_EQ(Text(h, "ConfirmScreenWarning"), "This match will be lost.");
    const auto& warning = h.Find("ConfirmScreenWarning");
    EXPECT_GE(engine::ContrastRatio(warning.appearance.textColor, h.Find("ConfirmScreenDialog").appearance.fill), 4.5);
    const auto leave = h.Find("ConfirmScreenYesButton").appearance.fill;
    const auto stay = h.Find("ConfirmScreenNoButton").appearance.fill;
    EXPECT_NE(leave, scenes::palette::kConfirm) << "the destructive answer is not the green one";
    EXPECT_EQ(stay, scenes::palette::kConfirm);
    // At the end, playing on is the way forward and keeps the green.
    EXPECT_EQ(h.Find("MatchCompletedScreenYesButton").appearance.fill, scenes::palette::kConfirm);
    EXPECT_FALSE(h.engine().activeScene()->Find("MatchCompletedScreenWarning")) << "nothing is lost there";
}

// How far apart two colours lie, as the eye tells a ring from the token it circles: hue and
// lightness both count.
double Apart(engine::Color a, engine::Color b) {
    const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return std::sqrt(dr * dr + dg * dg + db * db);
}

TEST(OfferRingTest, TheRingStandsApartFromYellowTokensAsFromTheOthers) {
    MatchHarness h(4);
    double least = 1e9;
    std::map<Colour, engine::Color> ring;
    for (Colour c : kColours) {
        ring[c] = h.Find(std::string(LowerName(c)) + "Player1Border").appearance.stroke;
        for (int k = 2; k <= kTokensPerColour; ++k)
            EXPECT_EQ(h.Find(h.TokenName(c, k) + "Border").appearance.stroke, ring[c]);
        if (c != kYellow) least = std::min(least, Apart(ring[c], h.Find(h.TokenName(c, 1)).appearance.fill));
    }
    EXPECT_GE(Apart(ring[kYellow], h.Find(h.TokenName(kYellow, 1)).appearance.fill), least)
        << "as distinct as on the least distinct other colour";
    EXPECT_GT(engine::ContrastRatio(ring[kYellow], h.Find(h.TokenName(kYellow, 1)).appearance.fill),
              engine::ContrastRatio(engine::Color{255, 204, 0, 255}, h.Find(h.TokenName(kYellow, 1)).appearance.fill))
        << "lighter apart from the yellow than gold is";
    EXPECT_EQ(ring[kRed], ring[kGreen]);
    EXPECT_EQ(ring[kRed], ring[kBlue]);
    // Against dark squares the ring stays as light as the gold is.
    EXPECT_GE(engine::RelativeLuminance(ring[kYellow]), engine::RelativeLuminance(ring[kRed]));
}

TEST(NameTagTest, SixteenCharacterNamesStandWholeOnTheirTagsAndTheBanner) {
    testing_support::TempDir dir;
    PlayerPreferences prefs;
    prefs.names = {"MMMMMMMMMMMMMMMM", "Muhammad Abdulla", "WWWWWWWWWWWWWWWW", "Ayesha"};
    engine::Log log;
    ASSERT_TRUE(prefs.Save(PlayerPreferences::FileIn(dir.path()), log));
    MatchHarness h(4, std::nullopt, dir.path());
    Drawn(h);
    for (Colour c : kColours) {
        const auto& tag = h.Find(Tag(c));
        EXPECT_EQ(Text(h, Tag(c)), prefs.names[static_cast<std::size_t>(Index(c))]);
        EXPECT_GE(tag.appearance.textSize, 14) << Tag(c);
        EXPECT_LE(tag.appearance.textSize, 22) << Tag(c);
    }
    EXPECT_LT(h.Find(Tag(kRed)).appearance.textSize, h.Find(Tag(kBlue)).appearance.textSize)
        << "wide names shrink, short ones keep the size";
    EXPECT_EQ(h.Find(Tag(kBlue)).appearance.textSize, 22);
    EXPECT_EQ(Text(h, "turnBanner"), "MMMMMMMMMMMMMMMM's turn");
    EXPECT_LT(h.Find("turnBanner").appearance.textSize, 36) << "the banner's line shrinks to fit";
}

}  // namespace
}  // namespace match::testing
