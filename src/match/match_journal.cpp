#include "match_journal.h"

#include <fstream>
#include <sstream>
#include <utility>

#include "platform/files/atomic_file.h"

namespace match {

namespace {
constexpr std::uintmax_t kLargestJournal = 16u << 20;
}  // namespace

MatchJournal::MatchJournal(std::filesystem::path file, engine::Log& log) : path_(std::move(file)), log_(log) {}

std::optional<Journal> MatchJournal::Saved() {
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec)) return std::nullopt;
    const auto size = std::filesystem::file_size(path_, ec);
    if (ec || size > kLargestJournal) {
        SetAside(ec ? ec.message() : "it is too large");
        return std::nullopt;
    }
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    auto parsed = in ? ParseJournal(text.str(), error) : std::nullopt;
    if (!parsed) {
        SetAside(in ? error : "it cannot be read");
        return std::nullopt;
    }
    // A match that started and took no input yet has nothing to continue.
    if (parsed->journal.entries.empty()) return std::nullopt;
    return std::move(parsed->journal);
}

void MatchJournal::RequestResume(Journal journal) { resume_ = std::move(journal); }

std::optional<Journal> MatchJournal::Begin(std::int32_t mode, rules::Strength computer, bool moveOnlyToken) {
    active_ = true;
    writeFailed_ = false;
    file_.Close();
    auto resume = std::exchange(resume_, std::nullopt);
    const bool resuming = resume && resume->mode == mode;
    live_ = resuming ? *resume : Journal{mode, {}, computer, moveOnlyToken};
    // Written in one replacement as the match starts, so that a journal is never without its
    // mode, and a continued one goes on from its whole lines (a torn last one is gone); then
    // each input appends.
    std::string error;
    if (!files::WriteFileAtomically(path_, FormatJournal(live_), error) || !file_.Open(path_, error))
        CannotKeep(error);
    return resuming ? resume : std::nullopt;
}

void MatchJournal::Record(const JournalEntry& entry) {
    if (!active_) return;
    live_.entries.push_back(entry);
    if (writeFailed_) return;
    std::string error;
    if (!file_.Append(FormatJournalEntry(entry), error)) CannotKeep(error);
}

void MatchJournal::CannotKeep(const std::string& error) {
    if (writeFailed_) return;
    writeFailed_ = true;  // once a match: the game plays on without it
    log_.Warning("The match journal cannot be kept, so this match cannot be continued after a crash: " + error);
}

void MatchJournal::End() {
    active_ = false;
    file_.Close(false);  // removed at once: nothing of it need last
    std::error_code ec;
    std::filesystem::remove(path_, ec);
}

void MatchJournal::SetAside(const std::string& why) {
    active_ = false;
    file_.Close();
    auto aside = path_;
    aside += ".damaged";
    std::error_code ec;
    std::filesystem::rename(path_, aside, ec);
    if (ec) std::filesystem::remove(path_, ec);
    log_.Warning("The match journal " + path_.string() + " is damaged (" + why + "); it is kept as " +
                 aside.string() + " and not replayed");
}

}  // namespace match
