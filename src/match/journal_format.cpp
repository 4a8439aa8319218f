#include "journal_format.h"

#include <charconv>
#include <sstream>

#include "rules/mode.h"

namespace match {

namespace {

constexpr std::string_view kHeader = "ludo match journal 1";
constexpr long kLongestMatchFrames = 30L * 3600 * 24 * 30;  // a month at 30 frames a second

bool ParseNumber(std::string_view word, long& out) {
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc() && end == word.data() + word.size();
}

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

bool ValidName(std::string_view name) {
    if (name.empty() || name.size() > 100) return false;
    for (unsigned char ch : name)
        if (ch <= ' ' || ch == '#' || ch >= 0x7F) return false;
    return true;
}

}  // namespace

std::string FormatJournal(const Journal& journal) {
    std::ostringstream out;
    out << kHeader << "\nmode " << journal.mode << "\n";
    if (journal.computer != rules::Strength::Easy) out << "computer " << rules::StrengthName(journal.computer) << "\n";
    if (journal.moveOnlyToken) out << "move-only-token on\n";
    for (const auto& e : journal.entries) {
        if (e.kind == JournalEntry::Kind::Roll) out << "roll " << e.frame << " " << e.value << "\n";
        else out << "tap " << e.frame << " " << e.name << "\n";
    }
    return out.str();
}

std::optional<Journal> ParseJournal(std::string_view text, std::string& error) {
    Journal journal;
    long lastFrame = 1;
    int number = 0;
    bool hasMode = false;
    if (text.empty() || text.back() != '\n') {
        error = "it does not end with a whole line";
        return std::nullopt;
    }
    for (std::size_t at = 0; at < text.size();) {
        const auto end = text.find('\n', at);
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        };
        if (number == 1) {
            if (line != kHeader) return fail("not a match journal");
            continue;
        }
        const auto words = Words(line);
        if (!hasMode) {
            long mode = 0;
            if (words.size() != 2 || words[0] != "mode" || !ParseNumber(words[1], mode) ||
                !rules::ModeOf(static_cast<std::int32_t>(mode)))
                return fail("a mode from 2 to 5 must come first");
            journal.mode = static_cast<std::int32_t>(mode);
            hasMode = true;
            continue;
        }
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
        if (words.size() != 3 || !ParseNumber(words[1], entry.frame)) return fail("not \"roll|tap FRAME ...\"");
        if (entry.frame < lastFrame || entry.frame > kLongestMatchFrames) return fail("frames must not go back");
        lastFrame = entry.frame;
        if (words[0] == "roll") {
            long face = 0;
            if (!ParseNumber(words[2], face) || face < 1 || face > 6) return fail("a die shows 1 to 6");
            entry.value = static_cast<int>(face);
        } else if (words[0] == "tap") {
            if (!ValidName(words[2])) return fail("not an object's name");
            entry.kind = JournalEntry::Kind::Tap;
            entry.name = std::string(words[2]);
        } else {
            return fail("unknown entry \"" + std::string(words[0]) + "\"");
        }
        journal.entries.push_back(std::move(entry));
    }
    if (!hasMode) {
        error = "it names no mode";
        return std::nullopt;
    }
    return journal;
}

}  // namespace match
