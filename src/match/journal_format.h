#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/match_state.h"
#include "rules/strength.h"

namespace match {

// One input of a match: a roll of the die, with the match it was rolled in, or the token
// that the roll before it moved (chosen by a person, the computer, or moved by itself).
struct JournalEntry {
    enum class Kind { Roll, Move };
    Kind kind = Kind::Roll;
    int value = 0;             // a roll: the face drawn; a move: the token, 1 to 4
    std::uint64_t match = 0;   // a roll: MatchDigest of the match at the roll

    friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

// What makes a match: its mode, how its computer picks and whether a person's only movable
// token moves by itself, and, in order, every roll and every move.
struct Journal {
    std::int32_t mode = 0;
    std::vector<JournalEntry> entries;
    rules::Strength computer = rules::Strength::Easy;
    bool moveOnlyToken = false;
};

// A digest of everything the rules hold of a match: the steps, whose turn, the last mover,
// the places and the end. Two matches that differ in any of them differ in it (but for a
// chance of one in 2^64).
std::uint64_t MatchDigest(const rules::MatchState& state);

// The header: its first line, "mode M", "computer Hard" and "move-only-token on" when so
// (a journal of the defaults has neither).
std::string FormatJournalHeader(const Journal& journal);
// One line an entry: "roll FACE DIGEST" (the digest in 16 hex digits), "move TOKEN".
std::string FormatJournalEntry(const JournalEntry& entry);
std::string FormatJournal(const Journal& journal);

struct ParsedJournal {
    Journal journal;
    // How much of the text the journal is: all of it, or up to a last line cut off in the
    // middle of its write (a power cut), which is dropped.
    std::size_t wholeLines = 0;
    bool droppedTornLine = false;
};
// Nothing, with `error` saying why, unless the text is a well-formed journal. One of the
// version before, of frames and taps, is read as moves (`olderVersion` tells so).
std::optional<ParsedJournal> ParseJournal(std::string_view text, std::string& error, bool* olderVersion = nullptr);

}  // namespace match
