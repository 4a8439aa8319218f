#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "journal_format.h"
#include "rules/match_state.h"

namespace match {

// Where a journal's moves bring a match, played through the rules from its start.
struct ReplayedMatch {
    rules::MatchState state;
    int lastRoll = 0;          // the face the die showed last; 0 before the first roll
    bool rollPending = false;  // the last roll offers tokens and none has moved yet
    std::size_t rolls = 0;
    std::size_t moves = 0;
};

// Every roll must find the match as the journal recorded it when it was rolled, and every
// move must be one its roll allows (a person's one of the tokens offered, the computer's any
// token the roll lets move); a roll followed by another passed the turn. Nothing, with `error`
// saying where and why, when the journal goes otherwise.
std::optional<ReplayedMatch> ReplayMoves(const Journal& journal, std::string& error);

}  // namespace match
