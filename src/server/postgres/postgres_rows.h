#pragma once

#include <libpq-fe.h>

#include <vector>

#include "server/core/tree_rows.h"

namespace ludo::service {

// A subtree's rows as one range of the key: the node itself and every key below it, at most
// $4 of them. Parameters: the node's key, the key followed by "/", SubtreeEnd of the key.
inline constexpr const char* kSubtreeRowsQuery =
    "SELECT path, kind, leaf, written_at FROM nodes "
    "WHERE path >= $1 AND path < $3 AND (path = $1 OR path >= $2) LIMIT $4::bigint";

// The rows of a result of kSubtreeRowsQuery.
std::vector<NodeRow> NodeRowsOf(const PGresult* result);

}  // namespace ludo::service
