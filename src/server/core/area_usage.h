#pragma once

#include <cstdint>
#include <optional>

namespace ludo::service {

// The bytes stored in an area (a TreeOwner's) after a write there that removes `removed` of its
// bytes and adds `added`: none when the write grows the area past `quotaBytes` (one that shrinks
// it always may, even an area already past a quota made smaller since). The SQLite storage applies
// this as it writes; PostgreSQL's ludo_replace_subtree does the same in its one statement, and
// the storage tests hold both to it.
inline std::optional<std::int64_t> UsageAfterWrite(std::int64_t used, std::int64_t removed, std::int64_t added,
                                                   std::int64_t quotaBytes) {
    const auto after = used - removed + added;
    if (added > removed && after > quotaBytes) return std::nullopt;
    return after;
}

// After a deletion of `removed` bytes; never below 0, for usage counted before it was kept exactly.
inline std::int64_t UsageAfterDelete(std::int64_t used, std::int64_t removed) {
    return used > removed ? used - removed : 0;
}

}  // namespace ludo::service
