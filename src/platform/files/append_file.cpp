#include "append_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace files {
namespace {

// The browser's file system starts its copy to storage on fsync only: fdatasync does nothing there.
void SyncData(int fd) {
#ifdef __EMSCRIPTEN__
    ::fsync(fd);
#else
    ::fdatasync(fd);
#endif
}

}  // namespace

bool AppendFile::Open(const std::filesystem::path& path, std::string& error) {
    Close();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    fd_ = fd;
    closing_ = false;
    dirty_ = false;
#ifndef __EMSCRIPTEN__
    syncer_ = std::thread([this] { SyncLoop(); });
#endif
    return true;
}

bool AppendFile::Append(std::string_view text, std::string& error) {
    if (fd_ < 0) {
        error = "the file is not open";
        return false;
    }
    // O_APPEND: one write lands whole at the end; a short one (a full disk) is an error, and
    // the part written is a torn line that a reader drops.
    ssize_t n;
    do n = ::write(fd_, text.data(), text.size());
    while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(text.size())) {
        error = n < 0 ? std::strerror(errno) : "the disk took only part of it";
        return false;
    }
#ifdef __EMSCRIPTEN__
    // A browser's sync only starts an asynchronous copy to its storage: cheap here, and the page
    // then knows at once that something is still to keep.
    SyncData(fd_);
#else
    {
        std::lock_guard lock(mutex_);
        if (dirty_) return true;
        dirty_ = true;
    }
    wake_.notify_one();
#endif
    return true;
}

void AppendFile::Sync() {
    if (fd_ < 0) return;
    std::lock_guard lock(mutex_);
    SyncData(fd_);
    dirty_ = false;
}

void AppendFile::SyncLoop() {
    std::unique_lock lock(mutex_);
    while (!closing_) {
        wake_.wait(lock, [this] { return dirty_ || closing_; });
        if (closing_) break;
        // Appends that come meanwhile ride along with this sync.
        wake_.wait_for(lock, kSyncDelay, [this] { return closing_; });
        dirty_ = false;
        lock.unlock();
        SyncData(fd_);
        lock.lock();
    }
}

void AppendFile::Close(bool sync) {
    if (fd_ < 0) return;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_one();
    if (syncer_.joinable()) syncer_.join();
    if (sync) SyncData(fd_);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace files
