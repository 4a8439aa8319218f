#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "rules/board.h"
#include "rules/colour.h"

// Which opponent tokens a mover sends back to their yards.
namespace rules {

// The square name of every token, by colour and token number 1 to 4 (at index 0 to 3).
using SquareNames = std::array<std::array<std::string_view, kTokensPerColour>, 4>;

// The opponent tokens standing on the mover's square, in the order the mode tests them;
// nobody on a safe square, and nobody when the mover stands in its yard or off the board. Tokens of the
// mover's own colour share squares freely.
std::vector<TokenRef> Captured(std::int32_t mode, Colour mover, std::string_view moverSquare,
                               const SquareNames& squares);
// The same from the step counts of every token, by colour and token number 1 to 4 (at index
// 0 to 3), for the mover token `mover`: the match state's way, with no names.
using AllSteps = std::array<std::array<std::int32_t, kTokensPerColour>, 4>;
std::vector<TokenRef> Captured(std::int32_t mode, TokenRef mover, const AllSteps& steps);

}  // namespace rules
