/*
 * Plays a match turn by turn without changing the state it is given: a turn works on a copy and
 * returns it in Turn::next. Play and PlayForComputer first refuse an impossible roll, then settle
 * which token moves and hand over to PlayChecked, which moves it or passes the turn. EndTurn
 * closes both cases, wins first and captures second. A refused turn carries the reason and the
 * state as it was.
 */
#include "rules/match_state.h"

#include <algorithm>
#include <ostream>

#include "rules/board.h"
#include "rules/capture.h"
#include "rules/walk.h"
#include "rules/wins.h"

namespace rules {

std::int32_t MatchState::StepsOf(TokenRef t) const {
    return steps[static_cast<std::size_t>(Index(t.colour))][static_cast<std::size_t>(t.token - 1)];
}

std::int32_t MatchState::InHouse(Colour c) const {
    const auto& own = steps[static_cast<std::size_t>(Index(c))];
    // Counts only tokens on the final step, 57; those still in the home column, steps 52 to 56,
    // are left out.
    return static_cast<std::int32_t>(std::count(own.begin(), own.end(), kTrackLength));
}

std::ostream& operator<<(std::ostream& out, const MatchState& state) {
    out << "mode " << state.mode << ", turn " << (state.turn ? Id(*state.turn) : "none") << ", last mover "
        << (state.lastMover ? Label(*state.lastMover) : "none");
    for (Colour c : kColours) {
        out << ", " << Id(c);
        for (std::int32_t s : state.steps[static_cast<std::size_t>(Index(c))]) out << ' ' << s;
        if (state.Won(c)) out << " (place " << state.places[static_cast<std::size_t>(Index(c))] << ')';
    }
    return out << (state.ended ? ", ended" : "");
}

MatchState NewMatch(std::int32_t mode) {
    MatchState state;
    state.mode = mode;
    // An unknown mode leaves the turn empty, and Play then refuses every roll.
    state.turn = FirstTurn(mode);
    return state;
}

std::optional<int> ComputerChoice(const MatchState& state, std::int32_t roll) {
    if (!state.turn) return std::nullopt;
    return ComputerChoice(state.steps[static_cast<std::size_t>(Index(*state.turn))], roll);
}

std::array<bool, kTokensPerColour> Offered(const MatchState& state, std::int32_t roll) {
    std::array<bool, kTokensPerColour> offered{};
    if (!state.turn || state.ended) return offered;
    const Colour c = *state.turn;
    if (ComputerPlays(c, state.mode)) {
        // The computer is offered just its own pick, so Play accepts no other token for it.
        if (const auto pick = ComputerChoice(state, roll)) offered[static_cast<std::size_t>(*pick - 1)] = true;
        return offered;
    }
    return Offers(state.steps[static_cast<std::size_t>(Index(c))], roll);
}

bool AnyOffered(const std::array<bool, kTokensPerColour>& offered) {
    return std::find(offered.begin(), offered.end(), true) != offered.end();
}

std::string_view RefusalCode(Refusal r) {
    switch (r) {
        case Refusal::MatchEnded: return "match_ended";
        case Refusal::NoTurn: return "no_turn";
        case Refusal::BadRoll: return "bad_roll";
        case Refusal::ChoiceNeeded: return "choice_needed";
        case Refusal::NotOffered: return "not_offered";
    }
    return "refused";
}

namespace {

std::array<std::int32_t, 4> InHouseCounts(const MatchState& s) {
    std::array<std::int32_t, 4> counts{};
    for (Colour c : kColours) counts[static_cast<std::size_t>(Index(c))] = s.InHouse(c);
    return counts;
}

std::array<bool, 4> WonColours(const MatchState& s) {
    std::array<bool, 4> won{};
    for (Colour c : kColours) won[static_cast<std::size_t>(Index(c))] = s.Won(c);
    return won;
}

// The end of every turn: win detection, then the capture check on the last mover's square.
void EndTurn(Turn& turn) {
    MatchState& s = turn.next;
    const WinCheck wins = DetectWinners(s.mode, InHouseCounts(s), WonColours(s), s.turn);
    s.turn = wins.turn;
    // Places go on from those already given: with one colour placed, the next winner gets 2.
    // Colours that already count as winners are skipped and keep their place.
    int placed = static_cast<int>(std::count_if(s.places.begin(), s.places.end(), [](int p) { return p > 0; }));
    for (const WinEffect& e : wins.effects)
        if (e.kind == WinEffect::Kind::ShowWinner && !s.Won(e.colour)) {
            s.places[static_cast<std::size_t>(Index(e.colour))] = ++placed;
            turn.newWinners.push_back(e.colour);
        }
    s.ended = s.ended || wins.ended;

    // The last mover outlives its turn: when a turn passes, the token recorded earlier is checked
    // again.
    if (!s.lastMover) return;
    const Colour mover = s.lastMover->colour;
    turn.captured = Captured(s.mode, *s.lastMover, s.steps);
    for (const TokenRef& t : turn.captured) {
        // Step 0 is the yard. Red on step 16 stands on ring index 15, which is step 3 for green,
        // so a green token with 3 steps goes back. The mover's colour then gets the turn in place
        // of the successor; before win detection, that would be overwritten by wins.turn.
        s.steps[static_cast<std::size_t>(Index(t.colour))][static_cast<std::size_t>(t.token - 1)] = 0;
        s.turn = mover;
    }
}

std::optional<Refusal> CannotRoll(const MatchState& state, std::int32_t roll) {
    if (state.ended) return Refusal::MatchEnded;
    // PlayChecked reads *state.turn without a test, so a missing turn has to be caught here.
    if (!state.turn) return Refusal::NoTurn;
    if (roll < 1 || roll > 6) return Refusal::BadRoll;
    return std::nullopt;
}

// The turn with the token chosen, or with none (the turn passes); the choice is checked.
Turn PlayChecked(const MatchState& state, std::int32_t roll, std::optional<int> token) {
    Turn turn;
    turn.next = state;
    turn.roll = roll;
    const Colour c = *state.turn;
    turn.player = c;
    MatchState& s = turn.next;
    if (token) {
        auto& own = s.steps[static_cast<std::size_t>(Index(c))];
        // own refers into the copied state, so the walk has to be decided before the new step
        // count is written.
        const Walk walk = DecideWalk(s.mode, s.turn, c, *token, own, roll);
        own[static_cast<std::size_t>(*token - 1)] = walk.stepsAfter;
        // With no next turn from the walk, the same colour stays on turn.
        if (walk.nextTurn) s.turn = walk.nextTurn;
        if (walk.MakesLastMover()) s.lastMover = TokenRef{c, *token};
        turn.moved = TokenRef{c, *token};
        turn.path = walk.Path();
    } else if (const auto next = Successor(c, s.mode)) {
        s.turn = next;
    }
    EndTurn(turn);
    return turn;
}

Turn Refused(const MatchState& state, std::int32_t roll, Refusal why) {
    Turn turn;
    turn.refusal = why;
    turn.next = state;
    turn.roll = roll;
    if (state.turn) turn.player = *state.turn;
    return turn;
}

}  // namespace

Turn Play(const MatchState& state, std::int32_t roll, std::optional<int> token) {
    if (const auto why = CannotRoll(state, roll)) return Refused(state, roll, *why);
    const auto offered = Offered(state, roll);
    if (!token) {
        // A turn may pass only when nothing is offered.
        if (AnyOffered(offered)) return Refused(state, roll, Refusal::ChoiceNeeded);
        return PlayChecked(state, roll, std::nullopt);
    }
    // The range test comes first, as it guards the index into offered.
    if (*token < 1 || *token > kTokensPerColour || !offered[static_cast<std::size_t>(*token - 1)])
        return Refused(state, roll, Refusal::NotOffered);
    return PlayChecked(state, roll, token);
}

Turn PlayForComputer(const MatchState& state, std::int32_t roll) {
    if (const auto why = CannotRoll(state, roll)) return Refused(state, roll, *why);
    // The pick is made for whichever colour has the turn; with no pick the turn passes.
    return PlayChecked(state, roll, ComputerChoice(state, roll));
}

}  // namespace rules
