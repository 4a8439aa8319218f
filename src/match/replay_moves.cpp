/*
 * Rebuilds a match by playing a journal through the rules from a new match. Each pass of the loop
 * takes one roll, together with the move that follows it if there is one, and replaces the state
 * only when the rules accept the turn. The first entry that does not fit ends the replay with an
 * error and no result.
 */
#include "replay_moves.h"

#include <sstream>

#include "rules/strength.h"

namespace match {

namespace {
using Kind = JournalEntry::Kind;

// Whether the roll leaves a token to choose: a person's offer, or the computer's pick.
bool LeavesAChoice(const Journal& journal, const rules::MatchState& state, int roll) {
    if (rules::ComputerPlays(*state.turn, state.mode)) return rules::ChoiceAt(journal.computer, state, roll).has_value();
    return rules::AnyOffered(rules::Offered(state, roll));
}
}  // namespace

std::optional<ReplayedMatch> ReplayMoves(const Journal& journal, std::string& error) {
    ReplayedMatch r;
    r.state = rules::NewMatch(journal.mode);
    const auto& entries = journal.entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const JournalEntry& e = entries[i];
        // Made only for an error: a replay of hundreds of entries makes none.
        const auto where = [i] { return "entry " + std::to_string(i + 1) + ": "; };
        // A move is consumed together with its roll further down, so one met here is the first
        // entry or follows another move.
        if (e.kind == Kind::Move) {
            error = where() + "a move without its roll";
            return std::nullopt;
        }
        if (MatchDigest(r.state) != e.match) {
            error = where() + "the roll finds the match otherwise than it was (" + [&] {
                std::ostringstream s;
                s << r.state;
                return s.str();
            }() + ")";
            return std::nullopt;
        }
        if (r.state.ended || !r.state.turn) {
            error = where() + "a roll after the match has ended";
            return std::nullopt;
        }
        ++r.rolls;
        r.lastRoll = e.value;
        // For roll 6, move 2, roll 3, `moves` is true at i = 0; the move is taken at i = 1 and the
        // loop goes on at i = 2.
        const bool moves = i + 1 < entries.size() && entries[i + 1].kind == Kind::Move;
        // Only the last roll can be pending, and the state then stays as it was before that roll.
        // An earlier roll without a move is played as a pass.
        if (!moves && i + 1 == entries.size() && LeavesAChoice(journal, r.state, e.value)) {
            r.rollPending = true;
            break;
        }
        rules::Turn turn;
        if (!moves) {
            turn = rules::Play(r.state, e.value);
        } else {
            const int token = entries[++i].value;
            ++r.moves;
            // The computer's pick was its own, at its strength: any token the roll lets move.
            turn = rules::ComputerPlays(*r.state.turn, r.state.mode) ? rules::PlayToken(r.state, e.value, token)
                                                                     : rules::Play(r.state, e.value, token);
        }
        // `where` copied `i` before the move was taken, so the error names the roll's entry.
        if (turn.refusal) {
            error = where() + "the rules refuse it (" + std::string(rules::RefusalCode(*turn.refusal)) + ")";
            return std::nullopt;
        }
        r.state = std::move(turn.next);
    }
    return r;
}

}  // namespace match
