#include "rules/strength.h"

#include <algorithm>
#include <bitset>

#include "rules/board.h"
#include "rules/mode.h"

namespace rules {

namespace {

// Worth in squares: leaving the yard costs a six, so a token out is worth more than its steps;
// the home column cannot be captured; a finished token is done for good.
constexpr double kOutOfYard = 12.0;
constexpr double kHomeColumn = 8.0;
constexpr double kFinished = 16.0;
// A token the turn keeps rolling for (a six, a capture, a token home) plays again at once.
constexpr double kAnotherRoll = 4.0;

double TokenWorth(std::int32_t steps) {
    if (steps == 0) return 0.0;
    double worth = kOutOfYard + steps;
    if (steps > kRingStepsPerColour) worth += kHomeColumn;
    if (steps == kTrackLength) worth += kFinished;
    return worth;
}

// The chance that an opponent's next turn captures a token of colour `c` with `steps`: one
// roll in six for each distance (1 to 6) an opponent on the track stands behind it, and a
// six then that distance for an opponent still in its yard behind its start square.
double Threat(const MatchState& state, Colour c, std::int32_t steps) {
    const auto ring = RingIndexOf(c, steps);
    if (!ring || CapturesNobody(SquareOf(c, steps))) return 0.0;
    std::bitset<7> byTrack;
    std::bitset<7> byYard;
    for (Colour o : Opponents(c, state.mode)) {
        if (state.Won(o)) continue;
        const std::int32_t onto = StepsOnto(o, *ring);
        if (onto > kRingStepsPerColour) continue;
        for (std::int32_t s : state.steps[static_cast<std::size_t>(Index(o))]) {
            if (s >= 1 && s < onto && onto - s <= 6) byTrack.set(static_cast<std::size_t>(onto - s));
            if (s == 0 && onto >= 2 && onto - 1 <= 6) byYard.set(static_cast<std::size_t>(onto - 1));
        }
    }
    byYard &= ~byTrack;
    return std::min(1.0, static_cast<double>(byTrack.count()) / 6.0 + static_cast<double>(byYard.count()) / 36.0);
}

double Progress(const MatchState& state, Colour c) {
    double sum = 0.0;
    for (std::int32_t s : state.steps[static_cast<std::size_t>(Index(c))]) sum += TokenWorth(s);
    return sum;
}

}  // namespace

std::string_view StrengthName(Strength s) { return s == Strength::Hard ? "Hard" : "Easy"; }

Strength StrengthFromName(std::string_view name) { return name == "Hard" ? Strength::Hard : Strength::Easy; }

Turn PlayToken(const MatchState& state, std::int32_t roll, int token) {
    if (!state.turn || state.ended || roll < 1 || roll > 6 || token < 1 || token > kTokensPerColour ||
        !MayMove(state.StepsOf(TokenRef{*state.turn, token}), roll))
        return Play(state, roll, token);  // refused the way Play refuses it
    // Seen as a person's turn, whose offer is every token the roll lets move.
    MatchState asPerson = state;
    if (ComputerPlays(*state.turn, state.mode)) asPerson.mode = ModeOf(state.mode)->peopleOnly();
    Turn turn = Play(asPerson, roll, token);
    turn.next.mode = state.mode;
    return turn;
}

double Standing(const MatchState& state, Colour c) {
    double standing = Progress(state, c);
    for (Colour o : Opponents(c, state.mode)) standing -= Progress(state, o);
    for (std::int32_t s : state.steps[static_cast<std::size_t>(Index(c))])
        standing -= Threat(state, c, s) * TokenWorth(s);
    return standing;
}

std::optional<int> HardChoice(const MatchState& state, std::int32_t roll) {
    if (!state.turn || state.ended) return std::nullopt;
    const Colour c = *state.turn;
    std::optional<int> best;
    double bestScore = 0.0;
    for (int k = 1; k <= kTokensPerColour; ++k) {
        const Turn t = PlayToken(state, roll, k);
        if (t.refusal) continue;
        double score = Standing(t.next, c);
        if (t.next.turn == c && !t.next.ended) score += kAnotherRoll;
        if (!best || score > bestScore) {
            best = k;
            bestScore = score;
        }
    }
    return best;
}

std::optional<int> ChoiceAt(Strength s, const MatchState& state, std::int32_t roll) {
    return s == Strength::Hard ? HardChoice(state, roll) : ComputerChoice(state, roll);
}

}  // namespace rules
