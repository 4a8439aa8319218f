#pragma once

#include <filesystem>
#include <memory>

#include "storage.hpp"

namespace ludo::service {

// Opens (creating if needed) the SQLite database at `file`. Throws std::runtime_error when the
// file cannot be opened or its schema cannot be created.
std::unique_ptr<Storage> openSqliteStorage(const std::filesystem::path& file);

}  // namespace ludo::service
