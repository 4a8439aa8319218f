#pragma once

#include <filesystem>
#include <optional>

#include "journal_format.h"
#include "platform/engine/log.h"

namespace match {

// The journal of the live match, kept in one file that is replaced atomically as it
// grows, so that a match cut off by the system can be continued at the next start. It
// outlives the match scenes; the match and the main menu share it.
class MatchJournal {
public:
    MatchJournal(std::filesystem::path file, engine::Log& log);

    // The journal of an unfinished match, if one is kept; a damaged one is moved aside
    // with a warning and never trusted.
    std::optional<Journal> Saved();
    // The next match to start replays `journal` and goes on from it.
    void RequestResume(Journal journal);

    // A match starts: the journal it is to replay, when a resume was asked for; otherwise
    // the match is a new one and an older journal goes.
    // A new match keeps the computer's strength and the only-token switch it plays with.
    std::optional<Journal> Begin(std::int32_t mode, rules::Strength computer = rules::Strength::Easy,
                                 bool moveOnlyToken = false);
    // Every roll and accepted tap of the live match. While a replay still has entries to
    // give, an input is checked against the next one instead of written.
    void Record(const JournalEntry& entry);
    bool replaying() const { return replayed_ < replayEnd_; }
    // A replayed input differed from its entry: the journal is not this match's.
    bool diverged() const { return diverged_; }
    // The match is finished or left: nothing to continue.
    void End();
    // Moves the kept file aside, with `why` in a warning.
    void SetAside(const std::string& why);

    const Journal& live() const { return live_; }

private:
    void Write();

    std::filesystem::path file_;
    engine::Log& log_;
    std::optional<Journal> resume_;
    Journal live_;
    std::size_t replayed_ = 0;
    std::size_t replayEnd_ = 0;
    bool active_ = false;  // a match is under way and not yet finished or left
    bool diverged_ = false;
    bool writeFailed_ = false;
};

}  // namespace match
