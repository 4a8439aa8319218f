#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The match's shared vocabulary: colours, token labels, modes and who plays after whom.
namespace rules {

enum class Colour { Red, Green, Yellow, Blue };

inline constexpr std::array<Colour, 4> kColours{Colour::Red, Colour::Green, Colour::Yellow, Colour::Blue};
inline constexpr int kTokensPerColour = 4;

// Modes 2, 3 and 4 are that many people on one device; in mode 5 one person plays yellow
// against the computer, which plays red.
inline constexpr std::int32_t kComputerMode = 5;

constexpr int Index(Colour c) { return static_cast<int>(c); }

// One token: its colour and its number, 1 to 4.
struct TokenRef {
    Colour colour = Colour::Red;
    int token = 1;
    friend bool operator==(const TokenRef&, const TokenRef&) = default;
};

// "RED", "GREEN", "YELLOW", "BLUE": the texts that name whose turn it is.
std::string_view Id(Colour c);
std::optional<Colour> FromId(std::string_view id);

// "RED PLAYER 1" ... "BLUE PLAYER 4".
const std::string& Label(Colour c, int token);
const std::string& Label(TokenRef t);
// The colour whose label prefix ("RED PLAYER", ...) the text contains.
std::optional<Colour> ColourOfLabel(std::string_view label);
// The token a label names exactly; none for "none" and for any other text.
std::optional<TokenRef> TokenOfLabel(std::string_view label);

// The colour that plays after `c` in the mode; none for a colour without turns in it
// and for a mode outside 2 to 5.
std::optional<Colour> Successor(Colour c, std::int32_t mode);
bool HasTurns(Colour c, std::int32_t mode);
// The mode's colours in red, green, yellow, blue order.
const std::vector<Colour>& ColoursInPlay(std::int32_t mode);
// The opponents a mover of colour `c` may capture, in the order they are tested.
const std::vector<Colour>& Opponents(Colour c, std::int32_t mode);
// The colour that opens a match of the mode; none outside 2 to 5.
std::optional<Colour> FirstTurn(std::int32_t mode);
// Whether the computer plays the colour in the mode (red against the computer).
bool ComputerPlays(Colour c, std::int32_t mode);

}  // namespace rules
