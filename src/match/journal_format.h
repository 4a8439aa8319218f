#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// What makes a match: its mode and, in order, every roll drawn and every tap taken.
struct Journal {
    std::int32_t mode = 0;
    std::vector<JournalEntry> entries;
};

// One line a fact: a header, "mode M", then "roll FRAME FACE" and "tap FRAME NAME".
std::string FormatJournal(const Journal& journal);
// Nothing, with `error` saying why, unless the text is a whole, well-formed journal.
std::optional<Journal> ParseJournal(std::string_view text, std::string& error);

}  // namespace match
