#pragma once

#include <memory>
#include <string>

#include "server/core/postgres_settings.h"
#include "server/core/storage.h"

namespace ludo::service {

// "postgres://..." or "postgresql://..." opens PostgreSQL; "sqlite:PATH" or a plain PATH opens SQLite.
// Throws std::runtime_error when the storage cannot be opened; a missing SQLite file is created
// only when `createMissingFile` says so.
// PostgreSQL connections take `postgres` for what the URL does not set itself.
std::unique_ptr<Storage> OpenStorage(const std::string& location, bool createMissingFile = true,
                                     const PostgresSettings& postgres = {});

}  // namespace ludo::service
