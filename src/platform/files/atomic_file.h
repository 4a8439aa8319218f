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

}  // namespace files
