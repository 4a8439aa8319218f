#pragma once

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace files {

// A file that only grows: each Append is one write to the end, so a kill of the process
// loses nothing appended (the system holds it), and a power cut at worst the end of the last
// write. What is appended is made durable (fdatasync) on Sync and, off the caller's thread, a
// few seconds after it was appended (in a browser, whose sync is itself a copy made later, at
// once).
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile() { Close(); }
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens `path` to append to its end; false with `error` when it cannot be opened.
    bool Open(const std::filesystem::path& path, std::string& error);
    bool isOpen() const { return fd_ >= 0; }
    // One write of the whole text to the end; false with `error` when it was not all written.
    bool Append(std::string_view text, std::string& error);
    // Makes everything appended so far durable, on the caller's thread.
    void Sync();
    // Syncs (unless the file is about to go) and closes; nothing is appended after.
    void Close(bool sync = true);

    // How long an append waits, at most, for the background sync.
    static constexpr auto kSyncDelay = std::chrono::seconds(3);

private:
    void SyncLoop();

    int fd_ = -1;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool dirty_ = false;
    bool closing_ = false;
    std::thread syncer_;
};

}  // namespace files
