#pragma once

#include <memory>
#include <string>

#include "server/core/loop_reader.h"
#include "server/core/postgres_settings.h"

namespace ludo::service {

// A LoopReader over a PostgreSQL connection of its own in pipeline mode: every read is one
// prepared statement followed by a sync of its own, so a failing read fails only itself.
// Connects and prepares before it returns; throws when it cannot.
std::unique_ptr<LoopReader> OpenPostgresLoopReader(const std::string& url, const PostgresSettings& settings);

}  // namespace ludo::service
