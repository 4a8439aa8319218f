/*
 * Picks the storage backend from the prefix of a location string, and takes anything without a
 * known prefix as a SQLite file path.
 */
#include "storage_location.h"

#include <stdexcept>

#include "server/postgres/postgres_storage.h"
#include "server/sqlite/sqlite_storage.h"

namespace ludo::service {

std::unique_ptr<Storage> OpenStorage(const std::string& location, bool createMissingFile,
                                     const PostgresSettings& postgres) {
    if (location.empty()) throw std::runtime_error("no storage location given");
    if (location.starts_with("postgres://") || location.starts_with("postgresql://")) {
        return OpenPostgresStorage(location, postgres);
    }
    // Seven is the length of "sqlite:", so "sqlite:data.db" opens "data.db".
    if (location.starts_with("sqlite:")) return OpenSqliteStorage(location.substr(7), createMissingFile);
    return OpenSqliteStorage(location, createMissingFile);
}

}  // namespace ludo::service
