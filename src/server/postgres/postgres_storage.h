#pragma once

#include <memory>
#include <string>

#include "server/core/postgres_settings.h"
#include "server/core/storage.h"

namespace ludo::service {

// Connects to PostgreSQL at `url` (a libpq connection URI or key=value string) and creates the
// schema if needed. A database out of reach is no failure: calls answer Unavailable until it is
// reachable, and the schema is made then. Throws std::invalid_argument for a URL that cannot be parsed.
std::unique_ptr<Storage> OpenPostgresStorage(const std::string& url, const PostgresSettings& settings = {});

}  // namespace ludo::service
