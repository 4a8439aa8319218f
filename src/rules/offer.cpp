/*
 * Decides which of a colour's four tokens a roll can move and which one the computer picks. Offers
 * and ComputerChoice both rest on MayMove, so the computer obeys the same limits as a person,
 * though it may pick nothing where a person could move.
 */
#include "rules/offer.h"

namespace rules {

namespace {
// The computer's rule counts a 57-square track whatever the board's.
constexpr std::int32_t kComputerFinished = 57;
}  // namespace

bool MayMove(std::int32_t steps, std::int32_t roll, std::int32_t trackLength) {
    // Without branches: random rolls make them unpredictable, and every turn asks of four tokens.
    const bool onTrack = (steps >= 1) & (steps < trackLength) & (roll <= trackLength - steps);
    return onTrack | ((steps == 0) & (roll == 6));
}

std::array<bool, kTokensPerColour> Offers(const ColourSteps& steps, std::int32_t roll, std::int32_t trackLength) {
    std::array<bool, kTokensPerColour> offered{};
    for (std::size_t i = 0; i < offered.size(); ++i) offered[i] = MayMove(steps[i], roll, trackLength);
    return offered;
}

std::optional<int> ComputerChoice(const ColourSteps& steps, std::int32_t roll, std::int32_t trackLength) {
    for (int k = 1; k <= kTokensPerColour; ++k)
        if (steps[static_cast<std::size_t>(k - 1)] >= 1 && MayMove(steps[static_cast<std::size_t>(k - 1)], roll, trackLength))
            return k;
    if (roll != 6) return std::nullopt;
    // Reached only when no token on the track can use the six. With steps 57, 0, 0, 0 token 2 is
    // picked; with 54, 0, 0, 0 token 1 would overshoot 57 and blocks the others, so nothing is
    // picked.
    for (int k = 1; k <= kTokensPerColour; ++k) {
        if (steps[static_cast<std::size_t>(k - 1)] != 0) continue;
        bool lowerOnTrack = false;
        bool lowerAllFinished = true;
        for (int j = 1; j < k; ++j) {
            const std::int32_t s = steps[static_cast<std::size_t>(j - 1)];
            lowerOnTrack = lowerOnTrack || (s >= 1 && s < kComputerFinished);
            lowerAllFinished = lowerAllFinished && s == kComputerFinished;
        }
        if (lowerOnTrack) continue;
        if (lowerAllFinished) return k;
    }
    return std::nullopt;
}

}  // namespace rules
