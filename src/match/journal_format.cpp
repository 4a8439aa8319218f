/*
 * Turns a match journal into text and back, one line for each setting or input. Formatting writes
 * the header line, the mode, any settings that differ from the defaults, then the entries in
 * order. Parsing walks the text by line in that same order and returns nothing at the first
 * malformed whole line, with its number in the error. Each roll's line carries a digest of the
 * match state, so writer and reader must agree on its sixteen digits.
 */
#include "journal_format.h"

#include <charconv>

#include "older_journal.h"
#include "rules/mode.h"

namespace match {

namespace {

constexpr std::string_view kHeader = "ludo match journal 2";

// Succeeds only when the number takes up the whole word, so "3x" and "+3" fail. A failed call may
// still have changed `out`: "3x" leaves 3 there.
template <class Number>
bool ParseNumber(std::string_view word, Number& out, int base = 10) {
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out, base);
    return !word.empty() && ec == std::errc() && end == word.data() + word.size();
}

// The words are views into `line` and last only as long as its text. Runs of spaces count as one
// separator, but a tab or carriage return stays part of a word.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const auto start = line.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        const auto end = std::min(line.find(' ', start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

// FNV-1a over the bytes of each number, in a fixed order.
class Digest {
public:
    // Takes eight bytes, lowest first, whatever the machine's byte order; -1 goes in as eight
    // bytes of 0xFF.
    void Add(std::int64_t v) {
        for (int i = 0; i < 8; ++i) {
            hash_ ^= static_cast<std::uint8_t>(v >> (8 * i));
            hash_ *= 0x100000001b3ULL;
        }
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

}  // namespace

// These values are stored in journals, so changing the fields, their order or their encoding makes
// them disagree with digests already written.
std::uint64_t MatchDigest(const rules::MatchState& state) {
    Digest d;
    d.Add(state.mode);
    for (const auto& colour : state.steps)
        for (std::int32_t s : colour) d.Add(s);
    d.Add(state.turn ? rules::Index(*state.turn) : -1);
    // A token from 1 to 4 stays below the factor 8, so no two movers share a number: colour index
    // 2 with token 3 gives 19.
    d.Add(state.lastMover ? rules::Index(state.lastMover->colour) * 8 + state.lastMover->token : -1);
    for (int p : state.places) d.Add(p);
    d.Add(state.ended ? 1 : 0);
    return d.value();
}

std::string FormatJournalHeader(const Journal& journal) {
    std::string out = std::string(kHeader) + "\nmode " + std::to_string(journal.mode) + "\n";
    if (journal.computer != rules::Strength::Easy)
        out += "computer " + std::string(rules::StrengthName(journal.computer)) + "\n";
    if (journal.moveOnlyToken) out += "move-only-token on\n";
    return out;
}

std::string FormatJournalEntry(const JournalEntry& entry) {
    if (entry.kind == JournalEntry::Kind::Move) return "move " + std::to_string(entry.value) + "\n";
    char digest[17];
    constexpr char kHex[] = "0123456789abcdef";
    // Takes the highest four bits first and keeps leading zeros, since the parser accepts exactly
    // 16 digits: 0x1f becomes fourteen zeros and "1f".
    for (int i = 0; i < 16; ++i) digest[i] = kHex[(entry.match >> (60 - 4 * i)) & 0xF];
    digest[16] = '\0';
    return "roll " + std::to_string(entry.value) + " " + digest + "\n";
}

std::string FormatJournal(const Journal& journal) {
    std::string out = FormatJournalHeader(journal);
    for (const auto& e : journal.entries) out += FormatJournalEntry(e);
    return out;
}

std::optional<ParsedJournal> ParseJournal(std::string_view text, std::string& error, bool* olderVersion) {
    ParsedJournal parsed;
    Journal& journal = parsed.journal;
    int number = 0;
    bool hasMode = false;
    if (olderVersion) *olderVersion = false;
    if (text.substr(0, kOlderJournalHeader.size() + 1) == std::string(kOlderJournalHeader) + "\n") {
        if (olderVersion) *olderVersion = true;
        std::string why;
        auto older = FromOlderJournal(text, why);
        if (!older) {
            error = "it was written by an earlier version of the game, as frames and taps, and does not read as moves: " + why;
            return std::nullopt;
        }
        parsed.journal = std::move(*older);
        parsed.wholeLines = text.size();
        return parsed;
    }
    for (std::size_t at = 0; at < text.size();) {
        const auto end = text.find('\n', at);
        ++number;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        };
        // A last line without its end was being written when the power went: it never was.
        if (end == std::string_view::npos) {
            // A torn line can be dropped only once the mode is known. After that even a readable
            // "move 1" without its newline is dropped, and `wholeLines` stays at the end of the
            // line before.
            if (!hasMode) return fail("it does not end with a whole line");
            parsed.droppedTornLine = true;
            break;
        }
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        parsed.wholeLines = at;
        if (number == 1) {
            if (line != kHeader) return fail("not a match journal");
            continue;
        }
        const auto words = Words(line);
        if (!hasMode) {
            std::int32_t mode = 0;
            if (words.size() != 2 || words[0] != "mode" || !ParseNumber(words[1], mode) || !rules::ModeOf(mode))
                return fail("a mode from 2 to 5 must come first");
            journal.mode = mode;
            hasMode = true;
            continue;
        }
        // Settings count only before the first entry; later the same line falls through to the
        // entry checks and fails. If one is repeated, the last wins.
        if (journal.entries.empty() && words.size() == 2 && words[0] == "computer") {
            if (words[1] != rules::StrengthName(rules::Strength::Hard) && words[1] != rules::StrengthName(rules::Strength::Easy))
                return fail("the computer is Easy or Hard");
            journal.computer = rules::StrengthFromName(words[1]);
            continue;
        }
        if (journal.entries.empty() && words.size() == 2 && words[0] == "move-only-token") {
            if (words[1] != "on" && words[1] != "off") return fail("move-only-token is on or off");
            journal.moveOnlyToken = words[1] == "on";
            continue;
        }
        JournalEntry entry;
        // Only the form of an entry is checked here, not whether a move follows a roll or is
        // legal.
        if (words.size() == 3 && words[0] == "roll") {
            if (!ParseNumber(words[1], entry.value) || entry.value < 1 || entry.value > 6)
                return fail("a die shows 1 to 6");
            // The length is tested separately because the number parser would also take fewer
            // digits.
            if (words[2].size() != 16 || !ParseNumber(words[2], entry.match, 16))
                return fail("a roll's match is 16 hex digits");
        } else if (words.size() == 2 && words[0] == "move") {
            entry.kind = JournalEntry::Kind::Move;
            if (!ParseNumber(words[1], entry.value) || entry.value < 1 || entry.value > rules::kTokensPerColour)
                return fail("a move names token 1 to 4");
        } else {
            return fail("not \"roll FACE MATCH\" or \"move TOKEN\"");
        }
        journal.entries.push_back(entry);
    }
    // Reached without a mode only when the text is empty or holds just the header line.
    if (!hasMode) {
        error = text.empty() ? "it is empty" : "it names no mode";
        return std::nullopt;
    }
    return parsed;
}

}  // namespace match
