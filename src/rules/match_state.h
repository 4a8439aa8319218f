#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>
#include <vector>

#include "rules/colour.h"
#include "rules/offer.h"

// A whole match at turn granularity, as a value: from a state and a roll (and the token
// chosen) to the next state and what happened. No clock, no scene: the same turns the
// match scene plays, without their timing.
namespace rules {

struct MatchState {
    std::int32_t mode = 0;
    // By colour (Index) and token (0 to 3): 0 in the yard, 1 to 56 on the track, 57 finished.
    std::array<ColourSteps, 4> steps{};
    // Whose turn it is; none outside modes 2 to 5.
    std::optional<Colour> turn;
    // The token that last left its yard or walked the track (a walk into the house does
    // not count): the capture check at every end of turn reads its square.
    std::optional<TokenRef> lastMover;
    // By colour: 0 while it has not won, else 1 for the first winner, 2 for the second ...
    std::array<int, 4> places{};
    bool ended = false;

    std::int32_t StepsOf(TokenRef t) const;
    // The colour's tokens that have reached the house.
    std::int32_t InHouse(Colour c) const;
    bool Won(Colour c) const { return places[static_cast<std::size_t>(Index(c))] > 0; }

    friend bool operator==(const MatchState&, const MatchState&) = default;
};

// One line: the mode, the turn, the last mover, each colour's steps and place, and the end.
std::ostream& operator<<(std::ostream& out, const MatchState& state);

// A new match of the mode: every token in its yard, the mode's first colour to play.
MatchState NewMatch(std::int32_t mode);

// What a roll offers the colour whose turn it is, by token 1 to 4 (index 0 to 3). For the
// computer's colour only its pick is offered. Nothing offered: the roll passes the turn.
std::array<bool, kTokensPerColour> Offered(const MatchState& state, std::int32_t roll);
bool AnyOffered(const std::array<bool, kTokensPerColour>& offered);
// The computer's pick for the colour whose turn it is, by its own rule (which may pick
// nothing where a person could move).
std::optional<int> ComputerChoice(const MatchState& state, std::int32_t roll);

enum class Refusal {
    MatchEnded,    // no more turns
    NoTurn,        // the mode has no turns
    BadRoll,       // a roll is 1 to 6
    ChoiceNeeded,  // the roll offers tokens: one of them must be chosen
    NotOffered,    // the token chosen is not one the roll offers (or nothing is offered)
};
std::string_view RefusalCode(Refusal r);

// One turn: the roll, what moved and the state after it.
struct Turn {
    std::optional<Refusal> refusal;  // set when the turn was not played; `next` is then unchanged
    MatchState next;
    Colour player = Colour::Red;      // whose turn it was
    std::int32_t roll = 0;
    std::optional<TokenRef> moved;    // the token that walked; none when the turn passed
    std::vector<std::int32_t> path;   // the step counts it stood on, square by square
    std::vector<TokenRef> captured;   // sent back to their yards, in the order tested
    std::vector<Colour> newWinners;   // colours that won in this turn, in order of place
    bool Passed() const { return !moved; }
};

// Plays the roll for the colour whose turn it is: with no token when it offers none, else
// with one of the tokens it offers (a person's choice; on the computer's turn its pick).
Turn Play(const MatchState& state, std::int32_t roll, std::optional<int> token = std::nullopt);
// Plays the roll as the computer would for the colour whose turn it is: its pick, or the
// turn passes when it picks nothing (for a seat that did not choose in time).
Turn PlayForComputer(const MatchState& state, std::int32_t roll);

}  // namespace rules
