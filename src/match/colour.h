#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The match's shared vocabulary: colours, token labels and who plays after whom.
namespace match {

enum class Colour { Red, Green, Yellow, Blue };

inline constexpr std::array<Colour, 4> kColours{Colour::Red, Colour::Green, Colour::Yellow, Colour::Blue};
inline constexpr int kTokensPerColour = 4;

constexpr int Index(Colour c) { return static_cast<int>(c); }

// "RED", "GREEN", "YELLOW", "BLUE": the texts `playerTurn` holds.
std::string_view Id(Colour c);
std::optional<Colour> FromId(std::string_view id);
// "Red", "Green", ...: how member and routine names spell the colour.
std::string_view CapitalisedName(Colour c);
// "red", "green", ...: how field names begin.
std::string_view LowerName(Colour c);

// "RED PLAYER 1" ... "BLUE PLAYER 4".
const std::string& Label(Colour c, int token);
// The colour whose label prefix ("RED PLAYER", ...) the text contains.
std::optional<Colour> ColourOfLabel(std::string_view label);

// The colour that plays after `c` in the mode; none for a colour without turns in it
// and for a mode outside 2 to 5.
std::optional<Colour> Successor(Colour c, std::int32_t mode);
bool HasTurns(Colour c, std::int32_t mode);
// The mode's colours in red, green, yellow, blue order.
const std::vector<Colour>& ColoursInPlay(std::int32_t mode);
// The opponents a mover of colour `c` may capture, in the order they are tested.
const std::vector<Colour>& Opponents(Colour c, std::int32_t mode);

inline constexpr std::int32_t kComputerMode = 5;

}  // namespace match
