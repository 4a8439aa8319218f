#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "journal_format.h"

namespace match {

// The first line of the journals the game kept before, of frames and taps.
inline constexpr std::string_view kOlderJournalHeader = "ludo match journal 1";

// Such a journal ("mode M", the computer's strength and the only-token switch, then "roll FRAME
// FACE" for each roll drawn and "tap FRAME NAME" for each tap taken on the die or a token) as
// moves: each roll played through the rules, its token the person's next tap on a token it
// offers, the computer's own pick, or the only one offered when it moves by itself. Nothing,
// with `error` saying why, when it does not read or its taps do not fit its rolls.
std::optional<Journal> FromOlderJournal(std::string_view text, std::string& error);

}  // namespace match
