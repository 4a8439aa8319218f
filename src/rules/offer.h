#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "rules/board.h"
#include "rules/colour.h"

// Which tokens a roll lets move, and which one the computer takes.
namespace rules {

// The step counts of one colour's tokens 1 to 4: 0 in the yard, `trackLength` finished.
using ColourSteps = std::array<std::int32_t, kTokensPerColour>;

// A token on the track moves when the roll does not carry it past the final square (the
// house needs the exact count); a token in its yard moves on a six; a finished one never.
bool MayMove(std::int32_t steps, std::int32_t roll, std::int32_t trackLength = kTrackLength);
// MayMove for each of the colour's tokens, 1 to 4 at indexes 0 to 3.
std::array<bool, kTokensPerColour> Offers(const ColourSteps& steps, std::int32_t roll,
                                          std::int32_t trackLength = kTrackLength);

// The computer's pick (token 1 to 4) for the colour with these step counts: the first token
// on the track that may move; else, on a six, the first token in the yard whose lower-numbered
// siblings are all finished, stopping at one whose lower siblings stand on the track. None
// when nothing is picked: the turn then passes. Its finished count is the 57-step track's.
std::optional<int> ComputerChoice(const ColourSteps& steps, std::int32_t roll,
                                  std::int32_t trackLength = kTrackLength);

}  // namespace rules
