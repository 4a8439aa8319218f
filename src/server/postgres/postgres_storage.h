#pragma once

#include <memory>
#include <string>

#include "storage.h"

namespace ludo::service {

// Connects to PostgreSQL at `url` (a libpq connection URI or key=value string) and creates the
// schema if needed. Throws std::runtime_error when it cannot connect.
std::unique_ptr<Storage> OpenPostgresStorage(const std::string& url);

}  // namespace ludo::service
