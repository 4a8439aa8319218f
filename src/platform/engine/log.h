#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

// Information, warning and error lines: to stderr, to a log file, and kept in memory so
// that tests and the scripted mode can read what was written.
class Log {
public:
    enum class Level { Info, Warning, Error };
    struct Line {
        Level level;
        std::string text;
    };

    Log() = default;
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // The file's size at which it is moved to "<path>.1" (replacing the one there) and begun
    // afresh: the log on a device takes at most twice this.
    static constexpr std::uintmax_t kDefaultMaxFileBytes = 1024 * 1024;

    // Opens (appends to) a log file beside the printing to stderr; a file that cannot be
    // opened is reported as a warning line, with the reason.
    void OpenFile(const std::filesystem::path& path, std::uintmax_t maxFileBytes = kDefaultMaxFileBytes);
    void SetEcho(bool toStderr) { echo_ = toStderr; }
    // A window flushes each line, so that a crash loses none; headless drivers write many
    // lines a second and leave it to the stream's buffer and the close.
    void SetFlushEachLine(bool flush) { flushEachLine_ = flush; }

    // The text is taken, not copied: most lines are built for the call.
    void Info(std::string text) { Write(Level::Info, std::move(text)); }
    void Warning(std::string text) { Write(Level::Warning, std::move(text)); }
    void Error(std::string text) { Write(Level::Error, std::move(text)); }
    void Write(Level level, std::string text);
    // A line for the file alone: what a library printed, which is no line of the game's own.
    void WriteToFile(Level level, const std::string& text);

    std::vector<Line> lines() const;
    // The lines written since the previous call.
    std::vector<Line> TakeNew();
    // Counts the lines written so far as taken, without copying them out.
    void DropNew();
    bool Contains(const std::string& text) const;

    static const char* LevelName(Level level);

private:
    void WriteLocked(Level level, std::string text);
    void WriteFileLocked(Level level, const std::string& text);
    void OpenLocked();
    void RotateLocked();

    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    std::size_t taken_ = 0;
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
    std::uintmax_t maxFileBytes_ = kDefaultMaxFileBytes;
    std::uintmax_t fileBytes_ = 0;
    bool echo_ = true;
    bool flushEachLine_ = true;
};

}  // namespace engine
