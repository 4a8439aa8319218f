#include "dice_check.h"

#include "fairdice/fair_dice.h"

namespace online {

DiceCheck CheckDice(const std::string& seedHex, const std::string& commitmentHex,
                    const std::vector<AnnouncedRoll>& rolls) {
    const auto seed = ludo::fairdice::SeedFromHex(seedHex);
    if (!seed) return {false, "The server revealed no valid seed: the dice cannot be checked"};
    // Rolls are checked by their own index, so a missing or repeated one shows too.
    std::vector<int> expected;
    for (const auto& roll : rolls) {
        if (roll.index < 0 || roll.index != static_cast<std::int64_t>(expected.size()))
            return {false, "Roll " + std::to_string(expected.size() + 1) + " is missing from the log"};
        expected.push_back(roll.value);
    }
    const auto verdict = ludo::fairdice::Verify(*seed, commitmentHex, expected);
    if (!verdict.commitmentMatches) return {false, "The revealed seed does not match the commitment"};
    if (verdict.firstWrongRoll) {
        const auto k = *verdict.firstWrongRoll;
        return {false, "Roll " + std::to_string(k + 1) + " does not match: it showed " + std::to_string(expected[k]) +
                           ", the seed gives " + std::to_string(ludo::fairdice::Roll(*seed, k))};
    }
    return {true, "Dice verified"};
}

}  // namespace online
