/*
 * Sends each line, under one mutex, to stderr if echo is on, to the log file if one is open, and
 * to a list in memory. Methods ending in Locked expect their caller to hold the mutex, which is
 * not recursive. A line for the file alone skips stderr and the list. Once the file reaches its
 * limit it is renamed and a new one opened; the list instead drops its oldest lines and shifts the
 * mark of what was taken.
 */
#include "log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {

namespace {
constexpr std::size_t kKeptLines = 10000;
}

Log::~Log() {
    if (file_) std::fclose(file_);
}

void Log::OpenFile(const std::filesystem::path& path, std::uintmax_t maxFileBytes) {
    std::lock_guard lock(mutex_);
    path_ = path;
    maxFileBytes_ = maxFileBytes;
    OpenLocked();
}

void Log::OpenLocked() {
    if (file_) std::fclose(file_);
    file_ = std::fopen(path_.c_str(), "ae");
    if (!file_) {
        // Copied first, since building the message may change errno.
        const std::string reason = std::strerror(errno);
        WriteLocked(Level::Warning, "Cannot open the log file " + path_.string() + ": " + reason);
        return;
    }
    std::error_code ec;
    fileBytes_ = std::filesystem::file_size(path_, ec);
    if (ec) fileBytes_ = 0;
}

void Log::RotateLocked() {
    std::fclose(file_);
    // Cleared before any warning, so that WriteLocked skips the closed stream and OpenLocked does
    // not close it twice.
    file_ = nullptr;
    std::error_code ec;
    std::filesystem::rename(path_, path_.string() + ".1", ec);
    if (ec) WriteLocked(Level::Warning, "Cannot rotate the log file " + path_.string() + ": " + ec.message());
    OpenLocked();
}

const char* Log::LevelName(Level level) {
    switch (level) {
        case Level::Info: return "info";
        case Level::Warning: return "warning";
        case Level::Error: return "error";
    }
    return "info";
}

void Log::Write(Level level, std::string text) {
    std::lock_guard lock(mutex_);
    WriteLocked(level, std::move(text));
    // Checked after the whole line is out, so none is split between files, and here because
    // RotateLocked itself calls WriteLocked.
    if (file_ && fileBytes_ >= maxFileBytes_) RotateLocked();
}

void Log::WriteToFile(Level level, const std::string& text) {
    std::lock_guard lock(mutex_);
    WriteFileLocked(level, text);
    if (file_ && fileBytes_ >= maxFileBytes_) RotateLocked();
}

void Log::WriteFileLocked(Level level, const std::string& text) {
    if (!file_) return;
    // "[level] text\n" as "%s" would write it (up to a NUL), without a format to parse.
    const char* name = LevelName(level);
    const std::size_t length = std::strlen(text.c_str());
    std::fputc('[', file_);
    std::fputs(name, file_);
    std::fputs("] ", file_);
    std::fwrite(text.data(), 1, length, file_);
    const bool written = std::fputc('\n', file_) != EOF;
    if (flushEachLine_) std::fflush(file_);
    // The 4 counts the brackets, space and newline: "ok" at info adds 4 + 4 + 2 = 10 bytes.
    if (written) fileBytes_ += std::strlen(name) + 4 + length;
}

void Log::WriteLocked(Level level, std::string text) {
    if (echo_) std::fprintf(stderr, "[%s] %s\n", LevelName(level), text.c_str());
    WriteFileLocked(level, text);
    lines_.push_back({level, std::move(text)});
    // A long session must not grow without bound; drop the oldest half at once.
    if (lines_.size() > 2 * kKeptLines) {
        const std::size_t drop = lines_.size() - kKeptLines;
        lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(drop));
        // At 20001 lines, 10001 go: a mark of 15000 becomes 4999; one of 5000 becomes 0, the lines
        // between being lost to TakeNew.
        taken_ = taken_ > drop ? taken_ - drop : 0;
    }
}

std::vector<Log::Line> Log::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<Log::Line> Log::TakeNew() {
    std::lock_guard lock(mutex_);
    std::vector<Line> fresh(lines_.begin() + static_cast<std::ptrdiff_t>(taken_), lines_.end());
    taken_ = lines_.size();
    return fresh;
}

void Log::DropNew() {
    std::lock_guard lock(mutex_);
    taken_ = lines_.size();
}

bool Log::Contains(const std::string& text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const Line& l) { return l.text.find(text) != std::string::npos; });
}

}  // namespace engine
