#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/strength.h"

namespace match {

// One input of a match, stamped with the frame of the match scene it happened in (the
// scene's first frame is 1).
struct JournalEntry {
    enum class Kind { Roll, Tap };
    Kind kind = Kind::Roll;
    long frame = 1;
    int value = 0;     // a roll: the face drawn
    std::string name;  // a tap: the object tapped

    // The same input, wherever it fell in time.
    bool SameInput(const JournalEntry& other) const {
        return kind == other.kind && value == other.value && name == other.name;
    }
};

// What makes a match: its mode, how its computer picks and whether a person's only movable
// token moves by itself, and, in order, every roll drawn and every tap taken.
struct Journal {
    std::int32_t mode = 0;
    std::vector<JournalEntry> entries;
    rules::Strength computer = rules::Strength::Easy;
    bool moveOnlyToken = false;
};

// One line a fact: a header, "mode M", "computer Hard" and "move-only-token on" when so (a
// journal of the defaults has neither), then "roll FRAME FACE" and "tap FRAME NAME".
std::string FormatJournal(const Journal& journal);
// Nothing, with `error` saying why, unless the text is a whole, well-formed journal.
std::optional<Journal> ParseJournal(std::string_view text, std::string& error);

}  // namespace match
