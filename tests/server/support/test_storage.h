#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "server/core/storage.h"

namespace ludo::testing {

enum class Backend { Sqlite, Postgres };

std::string BackendName(Backend backend);
inline void PrintTo(Backend backend, std::ostream* os) { *os << BackendName(backend); }

// A storage that no other test sees: a fresh SQLite file, or a fresh PostgreSQL schema in the
// database of LUDO_TEST_PG_URL. Dropped with the object.
class TestStorage {
public:
    explicit TestStorage(Backend backend);
    ~TestStorage();
    TestStorage(const TestStorage&) = delete;
    TestStorage& operator=(const TestStorage&) = delete;

    // Why this backend cannot run here (PostgreSQL without LUDO_TEST_PG_URL), or empty.
    static std::string UnavailableReason(Backend backend);

    // Location string for OpenStorage(); each call opens a new handle onto the same data.
    const std::string& location() const { return location_; }
    std::unique_ptr<service::Storage> Open() const;

    // Runs SQL straight on the backend's own database, past the storage code: e.g. to lay down a
    // schema from before a migration.
    void ExecSql(const std::string& sql) const;
    // The application_name its PostgreSQL connections carry, so a test finds their backends.
    const std::string& connectionName() const { return schema_; }
    // PostgreSQL ends every connection made to this database, as a restart would; nothing on SQLite.
    void CutConnections() const;

private:
    Backend backend_;
    std::filesystem::path directory_;
    std::string schema_;
    std::string location_;
};

// A fresh empty directory under the system's temporary directory, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace ludo::testing
