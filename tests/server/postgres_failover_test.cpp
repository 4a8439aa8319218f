#include "support/skip_unless_ci.h"
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <cstdlib>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/core/crypto.h"
#include "server/core/deadline.h"
#include "server/postgres/postgres_connect.h"
#include "pg_backends.h"
#include "server/core/storage.h"
#include "server/storage/storage_location.h"
#include "test_storage.h"
#include "server/core/write_terms.h"

namespace ludo::service {
namespace {

using nlohmann::json;
using testing::Backend;
using testing::TestStorage;
using testing::WaitUntil;
using Clock = std::chrono::steady_clock;
using Admin = testing::PgAdmin;
using Frozen = testing::FrozenBackend;

std::string PgUrl() {
    const char* url = std::getenv("LUDO_TEST_PG_URL");
    return url ? url : "";
}

void Set(Storage& storage, const std::string& path, const json& value) {
    const auto segments = SplitPath(path);
    auto done = storage.ReplaceSubtree(segments, FlattenValue(PathKey(segments), value));
    ASSERT_TRUE(done.ok()) << done.error().message << " " << done.error().detail;
}

json Get(Storage& storage, const std::string& path) {
    const auto segments = SplitPath(path);
    auto rows = storage.ReadSubtree(segments);
    EXPECT_TRUE(rows.ok()) << rows.error().message;
    return rows.ok() ? AssembleValue(PathKey(segments), rows.value()) : json();
}

RoomRecord Room(const std::string& code) { return RoomRecord{code, 2, "host", "00", 1, 0, 1, RoomPhase::Open}; }

class PostgresFailoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = TestStorage::UnavailableReason(Backend::Postgres); !why.empty()) LUDO_SKIP_UNLESS_CI(why);
        database_ = std::make_unique<TestStorage>(Backend::Postgres);
    }

    std::unique_ptr<Storage> Open(const PostgresSettings& settings = {}) const {
        return OpenStorage(database_->location(), true, settings);
    }

    // The backends of the storage's connections; `condition` narrows them (pg_stat_activity's columns).
    std::vector<std::string> Backends(const std::string& condition = "true") {
        return admin_.Backends(database_->connectionName(), condition);
    }

    // The one backend of the storage's connections made so far.
    int OnlyBackend() {
        const auto pids = Backends();
        EXPECT_EQ(pids.size(), 1u);
        return pids.empty() ? 0 : std::stoi(pids.front());
    }

    std::unique_ptr<TestStorage> database_;
    Admin admin_;
};

TEST_F(PostgresFailoverTest, ConnectionsCutWhileIdleAreReplacedBeforeUse) {
    auto storage = Open();
    Set(*storage, "A/B", json{{"v", 1}});  // a writer's connection beside the caller's
    ASSERT_TRUE(storage->InsertAccount({"u1", "one@example.com", "One", "h", 1}).ok());
    ASSERT_GE(Backends().size(), 2u);

    database_->CutConnections();
    ASSERT_TRUE(WaitUntil([&] { return Backends().empty(); }));

    // A write that must not run twice goes only to a connection found alive.
    auto inserted = storage->InsertAccount({"u2", "two@example.com", "Two", "h", 2});
    EXPECT_TRUE(inserted.ok()) << inserted.error().message << " " << inserted.error().detail;
    auto found = storage->FindAccountById("u1");
    ASSERT_TRUE(found.ok() && found.value());
    Set(*storage, "A/B", json{{"v", 2}});
    EXPECT_EQ(Get(*storage, "A/B"), (json{{"v", 2}}));
    EXPECT_TRUE(storage->Ping().ok());
}

// A statement under way when its connection is cut: one known to have done nothing, a read or
// a tree write runs once more on a fresh connection; a write lost in its commit, which cannot
// simply run again, says its outcome is unknown.
TEST_F(PostgresFailoverTest, ConnectionCutUnderAStatementRunsWhatIsSafeAgain) {
    auto storage = Open();
    ASSERT_TRUE(storage->Ping().ok());
    const std::string waiting = "wait_event_type = 'Lock'";
    // Ends the backends waiting on a lock, and waits until they are gone.
    auto cutWaiting = [&] {
        const auto victims = Backends(waiting);
        ASSERT_FALSE(victims.empty());
        std::string list;
        for (const auto& pid : victims) list += (list.empty() ? "" : ",") + pid;
        admin_.Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid IN (" + list + ")");
        ASSERT_TRUE(WaitUntil([&] { return Backends("pid IN (" + list + ")").empty(); }));
    };
    Admin holder;
    holder.Exec("SET search_path TO " + database_->connectionName());

    // Every tree write takes a shared lock of the root's key first: held exclusively, it waits.
    holder.Exec("SELECT pg_advisory_lock(hashtextextended('', 0))");
    auto write = std::async(std::launch::async, [&] {
        const auto segments = SplitPath("A/B");
        return storage->ReplaceSubtree(segments, FlattenValue(PathKey(segments), json{{"v", 3}}));
    });
    ASSERT_TRUE(WaitUntil([&] { return !Backends(waiting).empty(); }));
    cutWaiting();
    ASSERT_TRUE(WaitUntil([&] { return !Backends(waiting).empty(); }));  // it waits again, on a fresh connection
    holder.Exec("SELECT pg_advisory_unlock(hashtextextended('', 0))");
    auto written = write.get();
    EXPECT_TRUE(written.ok()) << written.error().message << " " << written.error().detail;
    EXPECT_EQ(Get(*storage, "A/B"), (json{{"v", 3}}));

    // A write that may run twice runs once more; lost again, it says that its outcome is unknown,
    // never that nothing was changed.
    ASSERT_TRUE(storage->InsertAccount({"u9", "nine@example.com", "Nine", "h", 1}).ok());
    holder.Exec("BEGIN");
    holder.Exec("SELECT 1 FROM accounts WHERE id = 'u9' FOR UPDATE");
    auto renaming = std::async(std::launch::async, [&] { return storage->UpdateDisplayName("u9", "New"); });
    for (int cut = 0; cut < 2; ++cut) {
        ASSERT_TRUE(WaitUntil([&] { return !Backends(waiting).empty(); }));
        cutWaiting();
    }
    auto renamed = renaming.get();
    holder.Exec("ROLLBACK");
    ASSERT_FALSE(renamed.ok());
    EXPECT_EQ(renamed.error().code, ErrorCode::OutcomeUnknown);

    // A room whose code another transaction holds waits on that row, before its commit.
    holder.Exec("BEGIN");
    holder.Exec("INSERT INTO rooms(code, players, host_id, seed, created_at, events, last_event_ms, phase) "
                "VALUES ('ROOM1', 2, 'other', '00', 1, 0, 1, 0)");
    auto insert = std::async(std::launch::async, [&] { return storage->InsertRoom(Room("ROOM1"), {"{}"}); });
    ASSERT_TRUE(WaitUntil([&] { return !Backends(waiting).empty(); }));
    cutWaiting();
    ASSERT_TRUE(WaitUntil([&] { return !Backends(waiting).empty(); }));
    holder.Exec("ROLLBACK");
    auto inserted = insert.get();
    ASSERT_TRUE(inserted.ok()) << inserted.error().message << " " << inserted.error().detail;
    EXPECT_TRUE(inserted.value());

    // A room whose commit waits (on a deferred trigger that takes a lock the test holds).
    holder.Exec("CREATE FUNCTION wait_at_commit() RETURNS trigger LANGUAGE plpgsql AS "
                "$$ BEGIN PERFORM pg_advisory_xact_lock(7243999); RETURN NULL; END $$");
    holder.Exec("CREATE CONSTRAINT TRIGGER wait_at_commit AFTER INSERT ON rooms DEFERRABLE INITIALLY DEFERRED "
                "FOR EACH ROW EXECUTE FUNCTION wait_at_commit()");
    holder.Exec("SELECT pg_advisory_lock(7243999)");
    auto committing = std::async(std::launch::async, [&] { return storage->InsertRoom(Room("ROOM2"), {"{}"}); });
    ASSERT_TRUE(WaitUntil([&] { return !Backends(waiting).empty(); }));
    cutWaiting();
    auto unknown = committing.get();
    holder.Exec("SELECT pg_advisory_unlock(7243999)");
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().code, ErrorCode::OutcomeUnknown);
    EXPECT_GT(unknown.error().retryAfterSeconds, 0);
}

// A frozen backend cannot time itself out: the server gives up on it after the statement
// timeout and a second, and a read is made on a fresh connection meanwhile.
TEST_F(PostgresFailoverTest, AFrozenBackendHoldsNoRequestLong) {
    PostgresSettings settings;
    settings.statementTimeout = std::chrono::milliseconds(200);
    auto storage = Open(settings);
    ASSERT_TRUE(storage->InsertAccount({"u1", "one@example.com", "One", "h", 1}).ok());
    // Each call meets a frozen connection: a read, a write that must not run twice (frozen before
    // its transaction began, so known to have done nothing) and the health check.
    const std::vector<std::pair<std::string, std::function<Status()>>> calls = {
        {"read", [&]() -> Status {
             auto found = storage->FindAccountById("u1");
             if (!found) return found.error();
             EXPECT_TRUE(found.value().has_value());
             return Ok{};
         }},
        {"room", [&]() -> Status {
             auto inserted = storage->InsertRoom(Room("ROOM2"), {"{}"});
             if (!inserted) return inserted.error();
             EXPECT_TRUE(inserted.value());
             return Ok{};
         }},
        {"health", [&] { return storage->Ping(); }},
    };
    for (const auto& [name, call] : calls) {
        ASSERT_TRUE(WaitUntil([&] { return Backends().size() == 1; }));  // a thawed one saw its client gone
        const Frozen frozen(OnlyBackend());
        auto done = call();
        EXPECT_TRUE(done.ok()) << name << ": " << done.error().message << " " << done.error().detail;
    }
}

// The feed of room events asks a quiet connection a trivial query; one frozen does not answer,
// so the feed listens again on a fresh one and says any room may have grown.
TEST_F(PostgresFailoverTest, TheRoomFeedLeavesAFrozenConnection) {
    PostgresSettings settings;
    settings.statementTimeout = std::chrono::milliseconds(200);
    settings.keepalivesIdle = std::chrono::seconds(1);
    auto storage = Open(settings);
    std::mutex mutex;
    std::vector<std::string> heard;
    auto feed = storage->WatchRoomEvents([&](const std::string& code, std::optional<std::int64_t>) {
        std::lock_guard lock(mutex);
        heard.push_back(code);
    });
    auto heardOf = [&](const std::string& code) {
        std::lock_guard lock(mutex);
        return std::find(heard.begin(), heard.end(), code) != heard.end();
    };
    const std::string listening = "(query LIKE 'LISTEN%' OR query = 'SELECT 1')";
    ASSERT_TRUE(WaitUntil([&] { return Backends(listening).size() == 1; }));
    const Frozen frozen(std::stoi(Backends(listening).front()));
    ASSERT_TRUE(WaitUntil([&] { return heardOf(""); }));
    ASSERT_TRUE(storage->InsertRoom(Room("ROOM3"), {"{}"}).ok());
    EXPECT_TRUE(WaitUntil([&] { return heardOf("ROOM3"); }));
}

TEST_F(PostgresFailoverTest, AQueuedWritePastItsDeadlineIsNeverSent) {
    PostgresSettings settings;
    settings.statementTimeout = std::chrono::minutes(1);
    auto storage = Open(settings);
    Admin holder;
    holder.Exec("SELECT pg_advisory_lock(hashtextextended('', 0))");
    // The first write holds its writer (both go by their top two levels to the same one).
    auto first = std::async(std::launch::async, [&] {
        const auto segments = SplitPath("A/B/first");
        return storage->ReplaceSubtree(segments, FlattenValue(PathKey(segments), json(1)));
    });
    ASSERT_TRUE(WaitUntil([&] { return !Backends("wait_event_type = 'Lock'").empty(); }));
    const auto deadline = Clock::now() + std::chrono::milliseconds(100);
    auto late = std::async(std::launch::async, [&] {
        const DeadlineScope scope(deadline);
        const auto segments = SplitPath("A/B/late");
        return storage->ReplaceSubtree(segments, FlattenValue(PathKey(segments), json(2)));
    });
    ASSERT_TRUE(WaitUntil([&] { return Clock::now() > deadline; }));
    holder.Exec("SELECT pg_advisory_unlock(hashtextextended('', 0))");
    EXPECT_TRUE(first.get().ok());
    auto dropped = late.get();
    ASSERT_FALSE(dropped.ok());
    EXPECT_EQ(dropped.error().code, ErrorCode::Unavailable);
    EXPECT_GT(dropped.error().retryAfterSeconds, 0);
    EXPECT_EQ(Get(*storage, "A/B"), (json{{"first", 1}}));

    // Nothing at all is sent for a request whose deadline has passed.
    const DeadlineScope past(Clock::now());
    auto found = storage->FindAccountById("u");
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(found.error().code, ErrorCode::Unavailable);
    for (const auto& status : {storage->Ping(), storage->UpdateDisplayName("u", "n")}) {
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().code, ErrorCode::Unavailable);
    }
}

// The lost update of a failover: a write held by a frozen node while its client gave up and
// wrote a newer value through another server. Whether it was sent before the freeze or is sent
// after the thaw, it is refused, and the newer value stays.
TEST_F(PostgresFailoverTest, AWriteHeldByAFrozenNodeNeverLandsOverANewerOne) {
    PostgresSettings settings;
    settings.statementTimeout = std::chrono::minutes(1);
    auto first = Open(settings);
    auto second = Open(settings);
    const auto write = [](Storage& storage, std::int64_t arrived, const json& value) {
        const WriteTermsScope terms(WriteTerms{arrived, true, {}, {}, 0});
        const auto segments = SplitPath("A/B");
        return storage.ReplaceSubtree(segments, FlattenValue(PathKey(segments), value));
    };
    ASSERT_TRUE(write(*first, 500, "old").ok());  // opens the first server's writer for A/B
    const auto writer = Backends("query LIKE '%ludo_replace_subtrees%'");
    ASSERT_EQ(writer.size(), 1u);
    std::future<Status> abandoned;
    {
        const Frozen frozen(std::stoi(writer.front()));
        abandoned = std::async(std::launch::async, [&] { return write(*first, 1000, "abandoned"); });
        auto newer = write(*second, 2000, "newer");
        ASSERT_TRUE(newer.ok()) << newer.error().message << " " << newer.error().detail;
    }
    const auto late = abandoned.get();
    ASSERT_FALSE(late.ok());
    EXPECT_EQ(late.error().code, ErrorCode::StaleWrite) << late.error().message;
    EXPECT_EQ(Get(*second, "A/B"), "newer");
    EXPECT_EQ(Get(*first, "A/B"), "newer");
}

TEST_F(PostgresFailoverTest, StartsWithoutADatabaseAndServesOnceThereIsOne) {
    const std::string name = "ludo_later_" + RandomHex(6);
    std::string url = PgUrl();
    url.replace(url.find("/ludo_test"), std::string("/ludo_test").size(), "/" + name);
    struct Dropper {
        Admin& admin;
        std::string name;
        ~Dropper() {
            try {
                admin.Exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
            } catch (...) {
            }
        }
    } dropper{admin_, name};
    auto storage = OpenStorage(url, true, {});
    auto health = storage->Ping();
    ASSERT_FALSE(health.ok());
    EXPECT_EQ(health.error().code, ErrorCode::Unavailable);
    EXPECT_NE(health.error().message.find("cannot be reached"), std::string::npos) << health.error().message;
    EXPECT_NE(health.error().detail.find("cannot connect to PostgreSQL"), std::string::npos) << health.error().detail;
    const auto segments = SplitPath("A");
    auto refused = storage->ReplaceSubtree(segments, FlattenValue(PathKey(segments), json(1)));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, ErrorCode::Unavailable);

    admin_.Exec("CREATE DATABASE " + name);
    EXPECT_TRUE(storage->Ping().ok());
    Set(*storage, "A", json(7));
    EXPECT_EQ(Get(*storage, "A"), json(7));
}

TEST_F(PostgresFailoverTest, ANodeThatTakesNoWritesIsNotHealthyAndChangesNothing) {
    ASSERT_TRUE(Open()->Ping().ok());  // the schema, made while writes are taken
    const std::string& schema = database_->connectionName();
    auto storage = OpenStorage(PgUrl() + "&options=-csearch_path%3D" + schema +
                                   "%20-cdefault_transaction_read_only%3Don&application_name=" + schema,
                               true, {});
    auto health = storage->Ping();
    ASSERT_FALSE(health.ok());
    EXPECT_EQ(health.error().code, ErrorCode::Unavailable);
    EXPECT_NE(health.error().message.find("takes no writes"), std::string::npos) << health.error().message;
    auto refused = storage->InsertAccount({"u1", "one@example.com", "One", "h", 1});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, ErrorCode::Unavailable);  // refused before it did anything
    EXPECT_NE(refused.error().message.find("takes no writes"), std::string::npos) << refused.error().message;
    EXPECT_TRUE(Open()->FindAccountById("u1").value() == std::nullopt);
}

// The server's own timeouts go where the URL sets none, and the URL's own are kept.
TEST_F(PostgresFailoverTest, ConnectionsTakeTheSettingsTheUrlDoesNotSet) {
    PostgresSettings settings;
    settings.statementTimeout = std::chrono::milliseconds(1234);
    settings.connectTimeout = std::chrono::seconds(7);
    struct Case {
        std::string extra;
        std::string statementTimeout;
        std::string connectTimeout;
    };
    for (const auto& c : std::vector<Case>{{"", "1234ms", "7"},
                                           {"&connect_timeout=9", "1234ms", "9"},
                                           {"&options=-cstatement_timeout%3D7s", "7s", "7"},
                                           {"&options=-cwork_mem%3D5MB", "1234ms", "7"}}) {
        PGconn* conn = ConnectPostgres(PgUrl() + c.extra, settings);
        ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
        PGresult* r = PQexec(conn, "SHOW statement_timeout");
        EXPECT_EQ(std::string(PQgetvalue(r, 0, 0)), c.statementTimeout) << c.extra;
        PQclear(r);
        PQconninfoOption* options = PQconninfo(conn);
        for (auto* o = options; o->keyword; ++o) {
            if (std::string(o->keyword) == "connect_timeout") {
                EXPECT_EQ(std::string(o->val ? o->val : ""), c.connectTimeout) << c.extra;
            }
        }
        PQconninfoFree(options);
        PQfinish(conn);
    }
    EXPECT_THROW(ConnectPostgres("postgresql://[broken", settings), std::invalid_argument);
}

}  // namespace
}  // namespace ludo::service
