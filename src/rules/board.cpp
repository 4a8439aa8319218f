/*
 * Builds the text name of a square from its number, undoing the numbering that SquareOf sets up. A
 * colour with a step count is turned into such a number first, so both ways in end at the same
 * name.
 */
#include "rules/board.h"

namespace rules {

std::string_view HouseWord(Colour c) {
    static constexpr std::array<std::string_view, 4> kWords{"RedHouse", "GreenHouse", "YellowHouse", "BlueHouse"};
    return kWords[static_cast<std::size_t>(Index(c))];
}

std::string RingSquareName(int ringIndex) {
    return IsSafe(ringIndex) ? std::string(kSafeSquareName) : "Block" + std::to_string(ringIndex + 1);
}

std::string HouseSquareName(Colour c, int number) { return std::string(HouseWord(c)) + std::to_string(number); }

std::string SquareName(Square square) {
    if (square == kYardSquare) return std::string(kYardSquareName);
    if (square == kSafeSquare) return std::string(kSafeSquareName);
    if (square >= 1 && square <= kRingLength) return RingSquareName(square - 1);
    if (square > kFirstHouseSquare && square < kFirstHouseSquare + kHouseSquaresPerColour * 4) {
        // House squares are numbered in blocks of 8 a colour: for 83, 83 - 64 = 19, then 19 / 8 =
        // 2 is yellow and 19 % 8 = 3 gives "YellowHouse3".
        const int house = square - kFirstHouseSquare;
        return HouseSquareName(kColours[static_cast<std::size_t>(house / kHouseSquaresPerColour)],
                               house % kHouseSquaresPerColour);
    }
    return {};
}

std::string SquareName(Colour c, std::int32_t steps) { return SquareName(SquareOf(c, steps)); }

}  // namespace rules
