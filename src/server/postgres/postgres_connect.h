#pragma once

#include <libpq-fe.h>

#include <chrono>
#include <string>
#include <string_view>

#include "server/core/postgres_settings.h"

namespace ludo::service {

// Opens a connection to `url` with the settings' timeouts and keepalives, each only where the
// URL does not set its own. Never null; check PQstatus. Throws std::invalid_argument when the
// URL cannot be parsed.
PGconn* ConnectPostgres(const std::string& url, const PostgresSettings& settings);
// Throws std::invalid_argument when the URL cannot be parsed, as ConnectPostgres would.
void CheckPostgresUrl(const std::string& url);

// Waits until the statement just sent on `conn` has its whole answer, or `until` passes (false).
// The connection is then of no further use, since an answer may still be on its way.
bool AwaitAnswer(PGconn* conn, std::chrono::steady_clock::time_point until);

// Failures that say the connection, or the node behind it, is of no more use: lost, ended by the
// server, or a node that takes no writes (a standby, or a primary being demoted).
bool IsConnectionClass(std::string_view sqlState);
// Of those, the ones that come before anything was done: a read-only node refuses at once.
inline bool RefusedUnapplied(std::string_view sqlState) { return sqlState == "25006"; }

}  // namespace ludo::service
