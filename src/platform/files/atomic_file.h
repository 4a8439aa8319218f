#pragma once

#include <filesystem>
#include <string>

namespace files {

// Replaces `path` with `content` so that a crash at any moment leaves either the old or
// the new file: a temporary file beside it, fsync, rename over, fsync of the directory.
// The temporary file has a unique name, so two programs writing one file never share it.
// Returns false and fills `error` when any step fails; the old file is then untouched.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& content,
                         std::string& error, unsigned mode = 0644);

// Removes the temporary files that writes of `path` cut off by a crash left beside it
// ("<name>.tmp-" and six letters or digits). A write under way, of this program or another on
// the same file, locks its temporary file until it is renamed, and such a file is left alone.
// Answers how many it removed.
std::size_t RemoveStaleTemporaryFiles(const std::filesystem::path& path);

// Renames a file that could not be read to "<name>.damaged-<seconds since 1970>" beside it,
// so that it is kept for a look but never trusted or overwritten. Returns the new path;
// `ec` tells whether the rename failed.
std::filesystem::path MoveAside(const std::filesystem::path& path, std::error_code& ec);

}  // namespace files
