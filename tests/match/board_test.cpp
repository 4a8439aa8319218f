/*
 * Checks the board that a four-player MatchHarness builds: the squares each colour walks, their
 * names, places and contact areas, the tokens in their yards, and the objects found by name. Track
 * gives a colour's squares in walking order and Squares collects the scene's squares by tag, so
 * the two can be held against each other. The turn indicator tests use a two-player match and
 * compare a frame's rotation with elapsed virtual time.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "match_fixture.h"
#include "platform/engine/contacts.h"
#include "scenes/current_player_script.h"

namespace match::testing {
namespace {

class BoardTest : public ::testing::Test {
protected:
    MatchHarness h{4};
    std::vector<engine::GameObject*> Squares() {
        std::vector<engine::GameObject*> out;
        for (const auto& o : h.engine().activeScene()->objects())
            if (o->tag == "Blocks") out.push_back(o.get());
        return out;
    }
    // Index 0 is the colour's start; 0 to 50 lie on the shared ring and 51 to 56 in its own house.
    const std::vector<engine::GameObject*>& Track(Colour c) { return h.gm().of(c).movementBlock; }
};

TEST_F(BoardTest, EveryColourWalksFiftySevenSquaresEachWithItsOwnContactArea) {
    for (Colour c : kColours) {
        ASSERT_EQ(Track(c).size(), 57u) << Id(c);
        for (auto* square : Track(c)) {
            EXPECT_EQ(square->tag, "Blocks");
            ASSERT_TRUE(square->contact().has_value());
            EXPECT_FALSE(square->contact()->body);
        }
        std::set<engine::GameObject*> distinct(Track(c).begin(), Track(c).end());
        EXPECT_EQ(distinct.size(), 57u);
    }
}

TEST_F(BoardTest, TheRingIsSharedAndEachHouseIsItsColoursOwn) {
    // For each square, the colours that walk it. The ring has 52 squares and a colour walks 51,
    // leaving out the one just before its own start.
    std::map<engine::GameObject*, std::set<Colour>> walkers;
    for (Colour c : kColours)
        for (auto* square : Track(c)) walkers[square].insert(c);
    int shared = 0;
    for (Colour c : kColours) {
        for (std::size_t i = 0; i < 51; ++i) {
            // Every ring square but the one before each start is walked by all four colours.
            EXPECT_GE(walkers[Track(c)[i]].size(), 3u) << Id(c) << " " << i;
            // Of a colour's 51 ring squares, three lie just before the other colours' starts and
            // miss one walker each. That leaves 48 walked by all four, and each is counted once
            // per colour: 4 * 48.
            shared += walkers[Track(c)[i]].size() == 4 ? 1 : 0;
        }
        for (std::size_t i = 51; i < 57; ++i) {
            EXPECT_EQ(walkers[Track(c)[i]], std::set<Colour>{c});
            EXPECT_NE(Track(c)[i]->name.find(std::string(CapitalisedName(c)) + "House"), std::string::npos);
        }
    }
    EXPECT_EQ(shared, 4 * 48);
    // Each colour comes out where the previous colour's quarter ends, clockwise.
    EXPECT_EQ(Track(Colour::Green)[0], Track(Colour::Red)[13]);
    EXPECT_EQ(Track(Colour::Yellow)[0], Track(Colour::Green)[13]);
    EXPECT_EQ(Track(Colour::Blue)[0], Track(Colour::Yellow)[13]);
    EXPECT_EQ(Track(Colour::Red)[0], Track(Colour::Blue)[13]);
    EXPECT_EQ(walkers.size(), 52u + 4u * 6u);
    // Equal counts mean that no tagged square lies off the tracks.
    EXPECT_EQ(Squares().size(), walkers.size());
}

TEST_F(BoardTest, NamesAreUniqueButForTheStarsAtEveryStartAndEightSquaresOn) {
    std::map<std::string, int> names;
    for (auto* square : Squares()) ++names[square->name];
    for (const auto& [name, count] : names)
        if (name != "Star") {
            EXPECT_EQ(count, 1) << name;
        }
    EXPECT_EQ(names["Star"], 8);
    for (Colour c : kColours) {
        EXPECT_EQ(Track(c)[0]->name, "Star");
        EXPECT_EQ(Track(c)[8]->name, "Star");
        for (std::size_t i = 0; i < 57; ++i) {
            const std::string& name = Track(c)[i]->name;
            // Stars repeat in every quarter of 13 squares: 0, 8, 13, 21, 26, 34, 39 and 47. The i
            // < 52 part is needed because 52 is a house square and also divides by 13.
            const bool safe = i < 52 && (i % 13 == 0 || i % 13 == 8);
            EXPECT_EQ(name == "Star", safe) << name;
            if (!safe) {
                EXPECT_EQ(name.find("Star"), std::string::npos) << name;
            }
            for (Colour o : kColours) {
                const bool house = name.find(std::string(CapitalisedName(o)) + "House") != std::string::npos;
                EXPECT_EQ(house, i >= 51 && o == c) << name;
            }
        }
    }
}

TEST_F(BoardTest, SquaresFitTheCanvasAndNeighboursAreOneSquareApart) {
    for (auto* square : Squares()) {
        EXPECT_GE(square->position().x - 22, 0);
        EXPECT_LE(square->position().x + 22, 720);
        EXPECT_GE(square->position().y - 22, 240);
        EXPECT_LE(square->position().y + 22, 920);
    }
    for (Colour c : kColours)
        for (std::size_t i = 1; i < 56; ++i) {
            // The distance adds both axes: a straight step is 44 and a diagonal one 44 + 44 = 88,
            // with a little room for rounding.
            const auto a = Track(c)[i - 1]->position();
            const auto b = Track(c)[i]->position();
            // The ring turns its corners diagonally only where an arm meets the next one.
            EXPECT_LE(std::abs(a.x - b.x) + std::abs(a.y - b.y), 2 * 44 + 0.01f) << Id(c) << " " << i;
        }
}

TEST_F(BoardTest, TokensAreBodiesClearOfEverySquareInTheirYards) {
    for (Colour c : kColours)
        for (int k = 1; k <= 4; ++k) {
            auto& token = h.Find(h.TokenName(c, k));
            ASSERT_TRUE(token.contact().has_value());
            EXPECT_TRUE(token.contact()->body);
            ASSERT_NE(token.GetComponent<ContactTracker>(), nullptr);
            for (auto* square : Squares()) EXPECT_FALSE(engine::Overlaps(token, *square)) << square->name;
        }
}

TEST_F(BoardTest, ATokenOnAnySquareOverlapsThatSquareAlone) {
    auto& token = h.Find("redPlayer1");
    for (auto* target : Squares()) {
        token.SetPosition(target->position());
        int overlaps = 0;
        for (auto* square : Squares()) overlaps += engine::Overlaps(token, *square) ? 1 : 0;
        // One overlap alone could be with a neighbour, so the target is checked as well. A second
        // would leave it unclear which square the token stands on.
        EXPECT_EQ(overlaps, 1) << target->name;
        EXPECT_TRUE(engine::Overlaps(token, *target));
    }
}

TEST_F(BoardTest, EveryObjectTheGameNamesIsThere) {
    // Lookup is by exact name, so odd capitals as in yellowDiceroll or redPLayer3Button have to
    // stay as they are.
    for (const char* name :
         {"diceRoll", "diceRollButton", "diceAnimation", "dice1rollAnimation", "dice6rollAnimation", "redDiceRoll",
          "greenDiceRoll", "yellowDiceroll", "blueDiceRoll", "cRedDicePlace", "cYellowDicePlace", "frameRed",
          "frameGreen", "frameYellow", "frameBlue", "redPlace", "greenPlace", "yellowPlace", "bluePlace", "credPlace",
          "cyellowPlace", "computerplace", "redWinScreen", "greenWinScreen", "yellowWinScreen", "blueWinScreen",
          "ConfirmScreen", "MatchCompletedScreen", "coinText", "clickAdButton", "earnCoinText", "withdrawarrow",
          "withdrawbtn", "withdrawtext", "withdrawDialog", "nameText", "redPLayer3Button", "greenPlayer4button",
          "bluePlayer2Border", "SoundManager"})
        EXPECT_NE(h.engine().Find(name), nullptr) << name;
    for (const char* frame : {"frameRed", "frameGreen", "frameYellow", "frameBlue"})
        EXPECT_NE(h.Find(frame).GetComponent<scenes::currentPlayerScript>(), nullptr);
}

TEST(TurnIndicatorTest, TurnsTwoHundredDegreesASecondAndComesBackAfterACycle) {
    MatchHarness h(2);
    auto& frame = h.Find("frameRed");
    const float start = frame.rotation;
    h.Frames(30);
    // One second at 200 degrees. A frame turns 200 / 30, about 6.7, so the tolerance would show a
    // single frame too many or too few.
    EXPECT_NEAR(frame.rotation - start, 200, 0.5);
    h.Frames(45 * 30 - 30);
    // 45 s turn 9000 degrees, 25 whole rounds. Adding 1 before fmod and taking it off after makes
    // 359.9 read as -0.1 instead of as far from 0.
    EXPECT_NEAR(std::fmod(frame.rotation - start + 1, 360.0) - 1, 0, 0.5);
    h.Frames(15);
    // Half a second into the new cycle: 100 and not 9100, so the angle starts again rather than
    // growing on.
    EXPECT_NEAR(frame.rotation - start, 100, 0.5);
}

TEST(TurnIndicatorTest, TheAngleIsTheClocksToTheBitThroughAnyNumberOfCycles) {
    MatchHarness h(2);  // the indicator started in the first frame, at its time
    auto& frame = h.Find("frameRed");
    const float start = frame.rotation;
    const double started = kFrame;
    // Frames of every length: a hair under and over a cycle, many cycles at once, odd sums.
    for (double dt : {kFrame, 44.9, 0.1, 45.0, 1e-3, 1000.3, kFrame, 123456.789, 9000.0 / 200, 7.77, 3.6e6, kFrame}) {
        h.engine().RunFrame(dt);
        // Worked out in double from the total time and narrowed to float last. The comparison is
        // exact, so an angle summed up frame by frame would drift away from it.
        const double expected = std::fmod(200.0 * (h.engine().time() - started), 25 * 360.0);
        EXPECT_EQ(frame.rotation, start + static_cast<float>(expected)) << "at " << h.engine().time() << " s";
    }
}

}  // namespace
}  // namespace match::testing
