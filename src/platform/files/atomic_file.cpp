/*
 * Replaces files whole, clears the temporary files that cut-off replacements leave, and sets files
 * aside under a new name. A write fills a temporary file beside the target and holds a flock on it
 * from just after creation until after the rename. The cleanup tells a live write from a dead one
 * by that lock and by the file's age, so the name pattern, the lock and the order of steps must
 * change together.
 */
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace files {

namespace {
// A write may take fewer bytes than asked, so the loop goes on where the last one stopped: of 10
// bytes, a first write of 4 leaves 6 to go. Empty content succeeds without a write.
bool WriteAll(int fd, const std::string& content) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}
// What mkostemp makes of "<name>.tmp-XXXXXX".
bool IsTemporaryOf(const std::string& candidate, const std::string& name) {
    // For "save.json" the prefix has 14 characters, so only names of 20 can match, such as
    // "save.json.tmp-a1B2c3".
    const std::string prefix = name + ".tmp-";
    if (candidate.size() != prefix.size() + 6 || !candidate.starts_with(prefix)) return false;
    for (std::size_t i = prefix.size(); i < candidate.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(candidate[i]))) return false;
    return true;
}

// Between its creation and its lock a temporary file is unlocked for a moment.
constexpr auto kStaleAfter = std::chrono::seconds(2);
}  // namespace

std::size_t RemoveStaleTemporaryFiles(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    const fs::path dir = path.has_parent_path() ? path.parent_path() : ".";
    const std::string name = path.filename().string();
    std::size_t removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!IsTemporaryOf(it->path().filename().string(), name)) continue;
        std::error_code fileEc;
        // is_regular_file follows links, so a link to a regular file is passed over only by the
        // second test.
        if (!it->is_regular_file(fileEc) || it->is_symlink(fileEc)) continue;
        const auto written = it->last_write_time(fileEc);
        if (fileEc || fs::file_time_type::clock::now() - written < kStaleAfter) continue;
        // The writer holds a lock on its temporary file until the rename; a process that died
        // holds none.
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        // LOCK_NB answers at once when a writer holds the lock, instead of waiting for it to
        // finish.
        const bool unused = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (unused && fs::remove(it->path(), fileEc)) ++removed;
        ::close(fd);
    }
    return removed;
}

bool WriteFileAtomically(const std::filesystem::path& path, const std::string& content,
                         std::string& error, unsigned mode) {
    const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
    std::string tmpl = (dir / (path.filename().string() + ".tmp-XXXXXX")).string();
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot create a temporary file in " + dir.string() + ": " + std::strerror(errno);
        return false;
    }
    // Held until the rename: a start that clears what crashed writes left sees it in use.
    ::flock(fd, LOCK_EX);
    // mkostemp makes the file accessible to its owner only, so the mode is set here. The chain
    // stops at the first failure, which leaves that step's errno for the message.
    const bool written = ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && WriteAll(fd, content) &&
                         ::fsync(fd) == 0;
    const int savedErrno = errno;
    const bool renamed = written && ::rename(tmpl.c_str(), path.c_str()) == 0;
    const int renameErrno = errno;
    ::close(fd);
    if (!renamed) {
        error = "cannot write " + path.string() + ": " + std::strerror(written ? renameErrno : savedErrno);
        ::unlink(tmpl.c_str());
        return false;
    }
    // The rename is already done here, so a directory that cannot be opened does not turn the
    // answer into a failure.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

std::filesystem::path MoveAside(const std::filesystem::path& path, std::error_code& ec) {
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    // At 1000 seconds "save.json" becomes "save.json.damaged-1000". The new path is returned even
    // when the rename fails, so look at `ec` before using it.
    auto aside = path;
    aside += ".damaged-" + std::to_string(stamp);
    std::filesystem::rename(path, aside, ec);
    return aside;
}

}  // namespace files
