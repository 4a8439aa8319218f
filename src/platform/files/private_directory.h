#pragma once

#include <filesystem>
#include <string>

namespace files {

// Makes sure `path` is a directory. Each directory this creates (it and missing parents) is
// made readable by its owner only; directories that already exist keep their rights, so a
// data directory given as the home directory changes nothing there. False, with `error`
// filled, when it cannot be made.
bool CreatePrivateDirectory(const std::filesystem::path& path, std::string& error);

}  // namespace files
