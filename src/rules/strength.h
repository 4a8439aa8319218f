#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "rules/match_state.h"

// How strongly the computer plays: Easy is its plain rule (ComputerChoice), Hard weighs every
// token the roll lets move by what the board looks like after it, against the opponents' dice.
namespace rules {

enum class Strength { Easy, Hard };

// "Easy", "Hard": the names the settings show and keep.
std::string_view StrengthName(Strength s);
// The strength a name reads as; anything else (missing, misspelt) reads as Easy.
Strength StrengthFromName(std::string_view name);

// The turn with token 1 to 4 of the colour whose turn it is, whichever the roll lets move
// (the computer's own rule aside); refused like Play when the roll does not let it move.
Turn PlayToken(const MatchState& state, std::int32_t roll, int token);

// How good the board is for colour `c`: its tokens' progress (a token out of the yard, in
// its home column, finished) less the opponents', less what its exposed tokens would lose to
// the opponents' next rolls (tokens one to six squares behind, tokens in the yard behind
// their start square).
double Standing(const MatchState& state, Colour c);

// The hard computer's pick for the colour whose turn it is: of the tokens the roll lets
// move, the one leaving the best Standing; none when the roll lets none move. Ties go to the
// lower token number, so the pick is a pure function of the state and the roll.
std::optional<int> HardChoice(const MatchState& state, std::int32_t roll);

// The pick at the strength: ComputerChoice for Easy, HardChoice for Hard.
std::optional<int> ChoiceAt(Strength s, const MatchState& state, std::int32_t roll);

}  // namespace rules
