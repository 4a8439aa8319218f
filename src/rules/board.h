#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/colour.h"

// The board as the rules see it: the shared ring of 52 squares, each colour's track of 57
// steps (51 ring squares from its start square, then its house of 6), the safe squares and
// every square's name. Two tokens stand on the same square when their square names are equal;
// inside the rules a square is a number with that same equality, named only where it is shown.
namespace rules {

inline constexpr int kRingLength = 52;
inline constexpr int kRingStepsPerColour = 51;
inline constexpr int kHomeColumn = 5;
// Ring squares, the home column and the final square: the step count of a finished token.
inline constexpr std::int32_t kTrackLength = kRingStepsPerColour + kHomeColumn + 1;

// The name of every safe square, and the square of a token in its yard.
inline constexpr std::string_view kSafeSquareName = "Star";
inline constexpr std::string_view kYardSquareName = "none";

// A square as a number: two tokens' squares are equal exactly when their names are. All the
// safe squares share one, as they share the name "Star".
using Square = std::int32_t;
inline constexpr Square kOffBoard = -1;      // beyond the track: no name
inline constexpr Square kYardSquare = 0;     // "none"
inline constexpr Square kSafeSquare = 53;    // "Star"; ring squares are their index + 1 (1 to 52)
inline constexpr Square kFirstHouseSquare = 64;  // then kHouseSquaresPerColour a colour, from RedHouse1

// Where on the ring (0 to 51, clockwise from red's start) each colour's tokens come out.
constexpr int StartIndex(Colour c) { return 13 * Index(c); }
// Safe squares: the start squares and the square eight on from each.
constexpr bool IsSafe(int ringIndex) { return ringIndex % 13 == 0 || ringIndex % 13 == 8; }
// The ring square a token of colour `c` with `steps` (1 to 51) stands on; none in the yard
// and in the house.
constexpr std::optional<int> RingIndexOf(Colour c, std::int32_t steps) {
    if (steps < 1 || steps > kRingStepsPerColour) return std::nullopt;
    return (StartIndex(c) + steps - 1) % kRingLength;
}

// The step count (1 to 51) at which a token of colour `c` stands on ring square `ringIndex`;
// 52 for the square before its start, which the colour never enters.
constexpr std::int32_t StepsOnto(Colour c, int ringIndex) {
    return (ringIndex - StartIndex(c) + kRingLength) % kRingLength + 1;
}

// "RedHouse", ...: the word every square of the colour's house carries.
std::string_view HouseWord(Colour c);
// "Star" for safe squares, "Block1" ... "Block52" for the others.
std::string RingSquareName(int ringIndex);
// "RedHouse1" ... "RedHouse6": the home column from the ring inwards, then the final square.
std::string HouseSquareName(Colour c, int number);
// The square a token of colour `c` with `steps` stands on: "none" in the yard (0), then its
// track's squares; empty beyond the track.
std::string SquareName(Colour c, std::int32_t steps);
// The square a token of colour `c` with `steps` stands on, as a number. Asked of every token
// at every turn: kept inline.
inline constexpr int kHouseSquaresPerColour = 8;
constexpr Square SquareOf(Colour c, std::int32_t steps) {
    if (steps == 0) return kYardSquare;
    if (const auto ring = RingIndexOf(c, steps)) return IsSafe(*ring) ? kSafeSquare : *ring + 1;
    if (steps > kRingStepsPerColour && steps <= kTrackLength)
        return kFirstHouseSquare + kHouseSquaresPerColour * Index(c) + (steps - kRingStepsPerColour);
    return kOffBoard;
}
// The square's name: SquareName(c, steps) == SquareName(SquareOf(c, steps)).
std::string SquareName(Square square);
// The yard, the safe squares and beyond the track: squares where nobody is captured.
constexpr bool CapturesNobody(Square square) {
    return square == kOffBoard || square == kYardSquare || square == kSafeSquare;
}

}  // namespace rules
