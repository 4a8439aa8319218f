#pragma once

#include <filesystem>
#include <memory>

#include "server/core/storage.h"

namespace ludo::service {

// Opens the SQLite database at `file`, creating a missing one when `createMissingFile` says so.
// Throws std::runtime_error when the file cannot be opened or its schema cannot be created.
std::unique_ptr<Storage> OpenSqliteStorage(const std::filesystem::path& file, bool createMissingFile = true);

}  // namespace ludo::service
