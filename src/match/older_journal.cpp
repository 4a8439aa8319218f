/*
 * Turns a text of rolls and taps into a journal of rolls and moves by playing it through the rules
 * while it is read. FromOlderJournal takes the lines in order: header, mode, optional settings,
 * then rolls and taps. A Converter keeps the match state and at most one roll that waits for a
 * tap, and appends entries as they are played. The settings shape how rolls are played, so they
 * must be known before the first one. The first line that does not fit ends the reading with an
 * error and no journal.
 */
#include "older_journal.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <utility>

#include "rules/mode.h"
#include "rules/strength.h"

namespace match {

namespace {

// Token 1 to 4 of the colour whose select button `name` is ("redPlayer1Button",
// "redPLayer3Button", "redPlayer4button": the spellings differ only in case); 0 for another name.
int TokenOfButton(std::string_view name, rules::Colour c) {
    // Both sides are lowered before they are compared: for red, "redPLayer3Button" becomes
    // "redplayer3button" and gives 3, while for green the same name gives 0. The unsigned char
    // parameter keeps tolower defined for bytes above 127.
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
    std::string colour(rules::Id(c));
    std::transform(colour.begin(), colour.end(), colour.begin(), [](unsigned char ch) { return std::tolower(ch); });
    for (int k = 1; k <= rules::kTokensPerColour; ++k)
        if (lower == colour + "player" + std::to_string(k) + "button") return k;
    return 0;
}

// Writes into the caller's journal, which must outlive it, and reads the mode, strength and switch
// from there. Start must run before the first Roll or Tap.
class Converter {
public:
    explicit Converter(Journal& journal) : journal_(journal) {}

    void Start() { state_ = rules::NewMatch(journal_.mode); }

    // A roll drawn: played at once unless it waits for a person's tap.
    bool Roll(int face, std::string& error) {
        if (pending_) return Fail("a roll while the one before waits for its token", error);
        if (!state_.turn || state_.ended) return Fail("a roll after the match has ended", error);
        // The digest is taken before the roll is played, because ReplayMoves compares it with the
        // match as the roll finds it.
        journal_.entries.push_back({JournalEntry::Kind::Roll, face, MatchDigest(state_)});
        const rules::Colour c = *state_.turn;
        if (rules::ComputerPlays(c, state_.mode)) {
            const auto pick = rules::ChoiceAt(journal_.computer, state_, face);
            return pick ? Move(face, *pick, error) : Pass(face, error);
        }
        const auto offered = rules::Offered(state_, face);
        const auto choices = std::count(offered.begin(), offered.end(), true);
        if (choices == 0) return Pass(face, error);
        // With offers {false, false, true, false} there is one choice; `find` stops at index 2,
        // and adding 1 gives token 3.
        if (choices == 1 && journal_.moveOnlyToken)
            return Move(face, static_cast<int>(std::find(offered.begin(), offered.end(), true) - offered.begin()) + 1,
                        error);
        // No move is written yet. If the text ends here, the roll stays the journal's last entry,
        // which ReplayMoves reports as pending.
        pending_ = face;
        return true;
    }

    // A person's tap: on a token the waiting roll offers, its move; any other tap took nothing.
    bool Tap(std::string_view name, std::string& error) {
        // An ignored tap counts as success and leaves the roll waiting, so a later tap can still
        // take it.
        if (!pending_ || !state_.turn) return true;
        const int token = TokenOfButton(name, *state_.turn);
        if (token == 0 || !rules::Offered(state_, *pending_)[static_cast<std::size_t>(token - 1)]) return true;
        // Emptied before the move is played, since Roll refuses a new roll while one is pending.
        const int face = *std::exchange(pending_, std::nullopt);
        return Move(face, token, error);
    }

private:
    bool Move(int face, int token, std::string& error) {
        // Moves carry 0 for the digest, as the replay checks it on rolls alone. The entry is added
        // before the rules judge it; on a refusal the whole journal is dropped.
        journal_.entries.push_back({JournalEntry::Kind::Move, token, 0});
        return Apply(rules::ComputerPlays(*state_.turn, state_.mode) ? rules::PlayToken(state_, face, token)
                                                                     : rules::Play(state_, face, token),
                     error);
    }
    bool Pass(int face, std::string& error) { return Apply(rules::Play(state_, face), error); }
    bool Apply(rules::Turn turn, std::string& error) {
        if (turn.refusal) return Fail("the rules refuse a turn (" + std::string(rules::RefusalCode(*turn.refusal)) + ")", error);
        state_ = std::move(turn.next);
        return true;
    }
    static bool Fail(const std::string& why, std::string& error) {
        error = why;
        return false;
    }

    Journal& journal_;
    rules::MatchState state_;
    std::optional<int> pending_;
};

}  // namespace

std::optional<Journal> FromOlderJournal(std::string_view text, std::string& error) {
    Journal journal;
    Converter converter(journal);
    bool hasMode = false;
    int number = 0;
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        ++number;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        };
        std::istringstream words(line);
        std::string first, second, third, more;
        words >> first >> second >> third >> more;
        if (number == 1) {
            // The whole line is compared, so a trailing space or carriage return also makes it
            // another kind of text.
            if (line != kOlderJournalHeader) return fail("not a match journal");
            continue;
        }
        if (!hasMode) {
            int mode = 0;
            if (first != "mode" || !(std::istringstream(second) >> mode) || !rules::ModeOf(mode) || !third.empty())
                return fail("a mode from 2 to 5 must come first");
            journal.mode = mode;
            hasMode = true;
            converter.Start();
            continue;
        }
        // Settings are taken only while no roll has been entered; after that the same words fall
        // through to the error for unknown lines.
        if (journal.entries.empty() && first == "computer" && third.empty()) {
            journal.computer = rules::StrengthFromName(second);
            continue;
        }
        if (journal.entries.empty() && first == "move-only-token" && third.empty()) {
            journal.moveOnlyToken = second == "on";
            continue;
        }
        int face = 0;
        // The order of the tests matters: the face must be read and lie within 1 to 6 before Roll
        // changes the match. The frame, in `second`, is not used.
        const bool ok = first == "roll"  ? (std::istringstream(third) >> face) && face >= 1 && face <= 6 && more.empty() &&
                                               converter.Roll(face, error)
                        : first == "tap" ? !third.empty() && more.empty() && converter.Tap(third, error)
                                         : (error = "not \"roll|tap FRAME ...\"", false);
        if (!ok) return fail(error.empty() ? "not \"roll|tap FRAME ...\"" : error);
    }
    // An empty text, or the header alone, ends here, because no line ever set a mode.
    if (!hasMode) {
        error = "it names no mode";
        return std::nullopt;
    }
    // A last line cut off in its write stood in the middle of a whole-file replacement: the
    // journals of that version were never torn, so a text without its end is not one.
    if (text.empty() || text.back() != '\n') {
        error = "it does not end with a whole line";
        return std::nullopt;
    }
    return journal;
}

}  // namespace match
