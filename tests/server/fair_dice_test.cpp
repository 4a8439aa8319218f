/*
 * Checks the dice functions against fixed answers and then against each other. Two constant seeds
 * give repeatable commitments and rolls; the message and face tests take apart the steps from a
 * roll's number to a face. Verify is then given rolls made by Roll itself, first as they are and
 * then altered.
 */
#include "fairdice/fair_dice.h"

#include <gtest/gtest.h>

#include <numeric>

namespace ludo::fairdice {
namespace {

// Known answers computed independently (Python's hmac and hashlib).
Seed CountingSeed() {
    Seed seed;
    std::iota(seed.begin(), seed.end(), std::uint8_t{0});
    return seed;
}
Seed AllOnesSeed() {
    Seed seed;
    seed.fill(0xff);
    return seed;
}

TEST(FairDiceTest, CommitmentIsTheSeedsSha256) {
    EXPECT_EQ(Commitment(CountingSeed()), "630dcd2966c4336691125448bbb25b4ff412a49c732db2c8abc1b8581bd710dd");
    EXPECT_EQ(Commitment(AllOnesSeed()), "af9613760f72635fbdb44a5a0a63c39f12af30f950a6ee5c971be188e89c4051");
}

TEST(FairDiceTest, RollsMatchKnownAnswers) {
    struct Case {
        Seed seed;
        std::vector<int> rolls;
    };
    const Case cases[] = {
        {CountingSeed(), {5, 6, 3, 5, 6, 1, 6, 2, 6, 3, 4, 1, 2, 1, 1, 6, 5, 6, 3, 4}},
        {AllOnesSeed(), {1, 3, 4, 3, 2, 4, 5, 3, 4, 6}},
    };
    for (const auto& c : cases) {
        for (std::size_t i = 0; i < c.rolls.size(); ++i) EXPECT_EQ(Roll(c.seed, i), c.rolls[i]) << "roll " << i;
    }
}

TEST(FairDiceTest, MessagesAndFaces) {
    EXPECT_EQ(RollMessage(0, 0), "0");
    EXPECT_EQ(RollMessage(17, 0), "17");
    EXPECT_EQ(RollMessage(17, 2), "17:2");
    std::array<std::uint8_t, 32> mac;
    // 252 is 42 * 6, so the bytes 0 to 251 give each face 42 times; keeping 252 to 255 would
    // favour the faces 1 to 4.
    mac.fill(252);
    EXPECT_EQ(FaceOf(mac), std::nullopt) << "252 and above are skipped";
    mac[5] = 251;
    EXPECT_EQ(FaceOf(mac), 251 % 6 + 1);
    mac[3] = 0;
    EXPECT_EQ(FaceOf(mac), 1) << "the first byte below 252 decides";
    // 11 % 6 + 1 = 6, and being at index 0 it wins over the 0 at index 3, which would give 1.
    mac[0] = 11;
    EXPECT_EQ(FaceOf(mac), 6);
}

TEST(FairDiceTest, HexRoundTripsAndRefusesJunk) {
    const auto seed = CountingSeed();
    EXPECT_EQ(SeedFromHex(ToHex(seed)), seed);
    // In turn: empty, an odd length, one byte too long, the right length with no hex digits, and
    // the right length with one space among good digits.
    for (std::string bad : {std::string(), std::string(63, 'a'), std::string(66, 'a'), std::string(64, 'g'),
                            ToHex(seed).replace(10, 1, " ")}) {
        EXPECT_EQ(SeedFromHex(bad), std::nullopt) << bad;
    }
}

TEST(FairDiceTest, DrawnSeedsDiffer) { EXPECT_NE(DrawSeed(), DrawSeed()); }

TEST(FairDiceTest, VerifyNamesTheFirstRollThatDiffers) {
    const auto seed = CountingSeed();
    std::vector<int> rolls;
    for (std::size_t i = 0; i < 12; ++i) rolls.push_back(Roll(seed, i));
    EXPECT_TRUE(Verify(seed, Commitment(seed), rolls).ok());

    auto tampered = rolls;
    // x % 6 + 1 is another valid face for every x from 1 to 6: roll 7 goes from 2 to 3, roll 9
    // from 3 to 4. With two rolls wrong, Verify must name the earlier.
    tampered[7] = tampered[7] % 6 + 1;
    tampered[9] = tampered[9] % 6 + 1;
    const auto verdict = Verify(seed, Commitment(seed), tampered);
    EXPECT_TRUE(verdict.commitmentMatches);
    EXPECT_EQ(verdict.firstWrongRoll, 7u);

    EXPECT_FALSE(Verify(AllOnesSeed(), Commitment(seed), rolls).commitmentMatches);
}

}  // namespace
}  // namespace ludo::fairdice
