/*
 * Runs CheckDice over a table of seeds, commitments and roll logs, comparing both the verdict and
 * the exact text for the player. The cases start from one valid set and spoil one part at a time,
 * so each text can be traced to a single cause.
 */
#include <gtest/gtest.h>

#include "online/dice_check.h"

namespace online {
namespace {

// The seed 00 01 02 ... 1f, its commitment and its first rolls.
const std::string kSeed = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const std::string kCommitment = "630dcd2966c4336691125448bbb25b4ff412a49c732db2c8abc1b8581bd710dd";
const std::vector<AnnouncedRoll> kRolls{{0, 5}, {1, 6}, {2, 3}, {3, 5}, {4, 6}, {5, 1}};

TEST(DiceCheck, TheRevealedSeedAndEveryRollAreChecked) {
    auto altered = kRolls;
    altered[3].value = 2;
    // The texts count rolls from one, the log from zero: the value changed at index 3 is reported
    // as roll 4, and erasing index 2 leaves 0, 1, 3, 4, 5, so roll 3 is missing.
    auto gap = kRolls;
    gap.erase(gap.begin() + 2);
    const struct {
        std::string seed, commitment;
        std::vector<AnnouncedRoll> rolls;
        bool verified;
        std::string text;
    } cases[] = {
        {kSeed, kCommitment, kRolls, true, "Dice verified"},
        {kSeed, kCommitment, {}, true, "Dice verified"},
        {kSeed, kCommitment, altered, false, "Roll 4 does not match: it showed 2, the seed gives 5"},
        {kSeed, kCommitment, gap, false, "Roll 3 is missing from the log"},
        {kSeed, "00" + kCommitment.substr(2), kRolls, false, "The revealed seed does not match the commitment"},
        {"ff" + kSeed.substr(2), kCommitment, kRolls, false, "The revealed seed does not match the commitment"},
        {"", kCommitment, kRolls, false, "The server revealed no valid seed: the dice cannot be checked"},
        {kSeed.substr(2), kCommitment, kRolls, false, "The server revealed no valid seed: the dice cannot be checked"},
    };
    // Swapping two leading digits keeps 64 of them and so reaches the commitment check, while
    // dropping two leaves 62, which is no valid seed.
    for (const auto& c : cases) {
        const auto check = CheckDice(c.seed, c.commitment, c.rolls);
        EXPECT_EQ(check.verified, c.verified) << c.text;
        EXPECT_EQ(check.text, c.text);
    }
}

}  // namespace
}  // namespace online
