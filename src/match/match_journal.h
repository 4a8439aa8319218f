#pragma once

#include <filesystem>
#include <optional>

#include "journal_format.h"
#include "platform/engine/log.h"
#include "platform/files/append_file.h"

namespace match {

// The journal of the live match, kept in one file that grows by a line an input, so that a
// match cut off by the system can be continued at the next start. It outlives the match
// scenes; the match and the main menu share it.
class MatchJournal {
public:
    MatchJournal(std::filesystem::path file, engine::Log& log);

    // The journal of an unfinished match, if one is kept; a damaged one, or one of an earlier
    // version, is moved aside with a warning and never trusted.
    std::optional<Journal> Saved();
    // The next match to start replays `journal` and goes on from it.
    void RequestResume(Journal journal);

    // A match starts: the journal it is to replay, when a resume was asked for (later inputs
    // go on from its end); otherwise the match is a new one and an older journal goes.
    // A new match keeps the computer's strength and the only-token switch it plays with.
    std::optional<Journal> Begin(std::int32_t mode, rules::Strength computer = rules::Strength::Easy,
                                 bool moveOnlyToken = false);
    // Every roll and move of the live match, one appended line each.
    void Record(const JournalEntry& entry);
    // Makes what was recorded durable now: the app goes to the background or quits.
    void Sync() { file_.Sync(); }
    // The match is finished or left: nothing to continue.
    void End();
    // Moves the kept file aside, with `why` in a warning.
    void SetAside(const std::string& why);

    const Journal& live() const { return live_; }

private:
    void CannotKeep(const std::string& error);

    std::filesystem::path path_;
    engine::Log& log_;
    files::AppendFile file_;
    std::optional<Journal> resume_;
    Journal live_;
    bool active_ = false;  // a match is under way and not yet finished or left
    bool writeFailed_ = false;
};

}  // namespace match
