#pragma once

#include <memory>
#include <string>

#include "storage.h"

namespace ludo::service {

// "postgres://..." or "postgresql://..." opens PostgreSQL; "sqlite:PATH" or a plain PATH opens SQLite.
// Throws std::runtime_error when the storage cannot be opened; a missing SQLite file is created
// only when `createMissingFile` says so.
std::unique_ptr<Storage> OpenStorage(const std::string& location, bool createMissingFile = true);

}  // namespace ludo::service
