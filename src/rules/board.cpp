/*
 * Translates a colour and its step count into a ring index and into the square name by which
 * captures compare tokens.
 */
#include "rules/board.h"

namespace rules {

int StartIndex(Colour c) { return 13 * Index(c); }

bool IsSafe(int ringIndex) {
    const int offset = ringIndex % 13;
    return offset == 0 || offset == 8;
}

std::optional<int> RingIndexOf(Colour c, std::int32_t steps) {
    if (steps < 1 || steps > kRingStepsPerColour) return std::nullopt;
    // Step 1 is the start square itself, hence the minus one. Green starts at 13, so its step 40
    // gives 52, which wraps to 0, red's start.
    return (StartIndex(c) + steps - 1) % kRingLength;
}

std::string_view HouseWord(Colour c) {
    static constexpr std::array<std::string_view, 4> kWords{"RedHouse", "GreenHouse", "YellowHouse", "BlueHouse"};
    return kWords[static_cast<std::size_t>(Index(c))];
}

std::string RingSquareName(int ringIndex) {
    return IsSafe(ringIndex) ? std::string(kSafeSquareName) : "Block" + std::to_string(ringIndex + 1);
}

std::string HouseSquareName(Colour c, int number) { return std::string(HouseWord(c)) + std::to_string(number); }

std::string SquareName(Colour c, std::int32_t steps) {
    if (steps == 0) return std::string(kYardSquareName);
    if (const auto ring = RingIndexOf(c, steps)) return RingSquareName(*ring);
    // Step 52 is the first house square and step 57 the sixth.
    if (steps > kRingStepsPerColour && steps <= kTrackLength) return HouseSquareName(c, steps - kRingStepsPerColour);
    return {};
}

}  // namespace rules
