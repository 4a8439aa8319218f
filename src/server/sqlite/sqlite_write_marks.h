#pragma once

#include <string>

#include "sqlite_connection.h"
#include "server/core/tree_path.h"
#include "server/core/write_terms.h"

namespace ludo::service::sqlite {

// What a tree write leaves beside its rows, in its own transaction: the time it arrived at its
// path, which orders later writes of overlapping paths, and the request key it came with.
void CreateWriteMarkTables(Connection& c);

enum class WriteMark {
    Fresh,      // to be stored; its marks are taken
    Repeat,     // its request key was stored with the same request: it was done before
    KeyReused,  // its request key was stored with another request
    Stale,      // a write of an overlapping path that arrived later is stored already
};

// Checks the write of `path` by its terms and, when it is Fresh, takes its marks. `owner` scopes
// the request keys (a user's id); `areaKey`, when not empty, is the owner's area, whose marks
// past the terms' window are forgotten.
WriteMark TakeWriteMarks(Connection& c, const TreePath& path, const WriteTerms& terms, const std::string& owner,
                         const std::string& areaKey);

}  // namespace ludo::service::sqlite
