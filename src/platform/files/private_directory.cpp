/*
 * Creates a directory with owner-only rights, collecting the missing levels from the bottom up and
 * making them from the top down.
 */
#include "private_directory.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace files {

bool CreatePrivateDirectory(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return true;
    std::vector<std::filesystem::path> missing;
    for (auto p = path; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        // The root is its own parent, so the walk would never end there.
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // Another program may have made this level meanwhile; the check after the loop still
        // refuses a non-directory at `path`.
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create the directory " + it->string() + ": " + std::strerror(errno);
            return false;
        }
    }
    if (!std::filesystem::is_directory(path, ec)) {
        error = path.string() + " is not a directory";
        return false;
    }
    return true;
}

}  // namespace files
