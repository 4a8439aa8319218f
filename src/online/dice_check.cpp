/*
 * Replays a room's dice from the revealed seed and words the first mismatch for the player. The
 * checks run in order: a readable seed, an unbroken log, the commitment, then the rolls
 * themselves, and the first to fail decides the text.
 */
#include "dice_check.h"

#include "fairdice/fair_dice.h"
#include "words/language.h"

namespace online {

DiceCheck CheckDice(const std::string& seedHex, const std::string& commitmentHex,
                    const std::vector<AnnouncedRoll>& rolls) {
    const auto seed = ludo::fairdice::SeedFromHex(seedHex);
    if (!seed) return {false, words::Say("The server revealed no valid seed: the dice cannot be checked")};
    // Rolls are checked by their own index, so a missing or repeated one shows too.
    std::vector<int> expected;
    for (const auto& roll : rolls) {
        // The count so far is the index due next: with indices 0, 1, 3 the third roll meets 2, and
        // the text names roll 3, since players count from 1.
        if (roll.index < 0 || roll.index != static_cast<std::int64_t>(expected.size()))
            return {false, words::Say("Roll {} is missing from the log",
                                      {words::Number(static_cast<long long>(expected.size() + 1))})};
        expected.push_back(roll.value);
    }
    const auto verdict = ludo::fairdice::Verify(*seed, commitmentHex, expected);
    if (!verdict.commitmentMatches) return {false, words::Say("The revealed seed does not match the commitment")};
    if (verdict.firstWrongRoll) {
        // k counts from 0, so it indexes expected directly and is shown as k + 1.
        const auto k = *verdict.firstWrongRoll;
        return {false, words::Say("Roll {} does not match: it showed {}, the seed gives {}",
                                  {words::Number(static_cast<long long>(k + 1)), words::Number(expected[k]),
                                   words::Number(ludo::fairdice::Roll(*seed, k))})};
    }
    return {true, words::Say("Dice verified")};
}

}  // namespace online
