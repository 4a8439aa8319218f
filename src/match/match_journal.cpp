#include "match_journal.h"

#include <fstream>
#include <sstream>
#include <utility>

#include "platform/files/atomic_file.h"

namespace match {

namespace {
constexpr std::uintmax_t kLargestJournal = 16u << 20;
}  // namespace

MatchJournal::MatchJournal(std::filesystem::path file, engine::Log& log) : file_(std::move(file)), log_(log) {}

std::optional<Journal> MatchJournal::Saved() {
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return std::nullopt;
    const auto size = std::filesystem::file_size(file_, ec);
    if (ec || size > kLargestJournal) {
        SetAside(ec ? ec.message() : "it is too large");
        return std::nullopt;
    }
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    auto journal = in ? ParseJournal(text.str(), error) : std::nullopt;
    if (!journal) SetAside(in ? error : "it cannot be read");
    return journal;
}

void MatchJournal::RequestResume(Journal journal) { resume_ = std::move(journal); }

std::optional<Journal> MatchJournal::Begin(std::int32_t mode, rules::Strength computer, bool moveOnlyToken) {
    active_ = true;
    diverged_ = false;
    writeFailed_ = false;
    auto resume = std::exchange(resume_, std::nullopt);
    if (resume && resume->mode == mode) {
        live_ = *resume;
        replayed_ = 0;
        replayEnd_ = live_.entries.size();
        return resume;
    }
    live_ = Journal{mode, {}, computer, moveOnlyToken};
    replayed_ = replayEnd_ = 0;
    std::error_code ec;
    std::filesystem::remove(file_, ec);
    return std::nullopt;
}

void MatchJournal::Record(const JournalEntry& entry) {
    if (!active_) return;
    if (replaying()) {
        diverged_ = diverged_ || !entry.SameInput(live_.entries[replayed_]);
        ++replayed_;
        return;
    }
    live_.entries.push_back(entry);
    Write();
}

void MatchJournal::Write() {
    std::string error;
    if (files::WriteFileAtomically(file_, FormatJournal(live_), error) || writeFailed_) return;
    writeFailed_ = true;  // once a match: the game plays on without it
    log_.Warning("The match journal cannot be kept, so this match cannot be continued after a crash: " + error);
}

void MatchJournal::End() {
    active_ = false;
    replayed_ = replayEnd_ = 0;
    std::error_code ec;
    std::filesystem::remove(file_, ec);
}

void MatchJournal::SetAside(const std::string& why) {
    active_ = false;
    replayed_ = replayEnd_ = 0;
    auto aside = file_;
    aside += ".damaged";
    std::error_code ec;
    std::filesystem::rename(file_, aside, ec);
    if (ec) std::filesystem::remove(file_, ec);
    log_.Warning("The match journal " + file_.string() + " is damaged (" + why + "); it is kept as " +
                 aside.string() + " and not replayed");
}

}  // namespace match
