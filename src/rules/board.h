#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rules/colour.h"

// The board as the rules see it: the shared ring of 52 squares, each colour's track of 57
// steps (51 ring squares from its start square, then its house of 6), the safe squares and
// every square's name. Two tokens stand on the same square when their square names are equal.
namespace rules {

inline constexpr int kRingLength = 52;
inline constexpr int kRingStepsPerColour = 51;
inline constexpr int kHomeColumn = 5;
// Ring squares, the home column and the final square: the step count of a finished token.
inline constexpr std::int32_t kTrackLength = kRingStepsPerColour + kHomeColumn + 1;

// The name of every safe square, and the square of a token in its yard.
inline constexpr std::string_view kSafeSquareName = "Star";
inline constexpr std::string_view kYardSquareName = "none";

// Where on the ring (0 to 51, clockwise from red's start) each colour's tokens come out.
int StartIndex(Colour c);
// Safe squares: the start squares and the square eight on from each.
bool IsSafe(int ringIndex);
// The ring square a token of colour `c` with `steps` (1 to 51) stands on; none in the yard
// and in the house.
std::optional<int> RingIndexOf(Colour c, std::int32_t steps);

// "RedHouse", ...: the word every square of the colour's house carries.
std::string_view HouseWord(Colour c);
// "Star" for safe squares, "Block1" ... "Block52" for the others.
std::string RingSquareName(int ringIndex);
// "RedHouse1" ... "RedHouse6": the home column from the ring inwards, then the final square.
std::string HouseSquareName(Colour c, int number);
// The square a token of colour `c` with `steps` stands on: "none" in the yard (0), then its
// track's squares; empty beyond the track.
std::string SquareName(Colour c, std::int32_t steps);

}  // namespace rules
