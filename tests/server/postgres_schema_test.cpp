#include "support/skip_unless_ci.h"
#include <gtest/gtest.h>

#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "server/core/storage.h"
#include "server/storage/storage_location.h"
#include "test_storage.h"

namespace ludo::service {
namespace {

using testing::Backend;
using testing::TestStorage;

// Makes the commit of each schema script that creates the test schema's `accounts`,
// `coin_credits`, `write_marks` or `quick_tickets` take a quarter of a second, as a commit that waits for a synchronous standby
// does: a deferred trigger of a table of the test's own sleeps at commit. Event triggers see
// every session's DDL; this one acts only in the test's schema, and goes with it.
void SlowSchemaCommits(const TestStorage& database) {
    database.ExecSql(R"sql(
CREATE TABLE slow_commit(x int);
CREATE FUNCTION slow_commit_sleep() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN PERFORM pg_sleep(0.25); RETURN NULL; END $$;
CREATE CONSTRAINT TRIGGER slow_commit_at_commit AFTER INSERT ON slow_commit
  DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION slow_commit_sleep();
CREATE FUNCTION slow_commit_mark() RETURNS event_trigger LANGUAGE plpgsql AS $$
DECLARE made record;
BEGIN
  FOR made IN SELECT * FROM pg_event_trigger_ddl_commands() LOOP
    IF made.object_type = 'table' AND made.schema_name = ')sql" + database.connectionName() + R"sql('
       AND split_part(made.object_identity, '.', 2) IN ('accounts', 'coin_credits', 'write_marks', 'quick_tickets') THEN
      EXECUTE format('INSERT INTO %I.slow_commit VALUES (1)', made.schema_name);
    END IF;
  END LOOP;
END $$;
CREATE EVENT TRIGGER )sql" + database.connectionName() + R"sql(_slow ON ddl_command_end
  WHEN TAG IN ('CREATE TABLE') EXECUTE FUNCTION slow_commit_mark();
)sql");
}

// Several servers started at once on an empty database (a fresh deployment) each make the
// schema; every one of them must start, none may trip over another's tables half made.
TEST(PostgresSchemaTest, ServersStartingTogetherOnAnEmptyDatabaseAllStart) {
    if (auto why = TestStorage::UnavailableReason(Backend::Postgres); !why.empty()) LUDO_SKIP_UNLESS_CI(why);
    constexpr int kServers = 4;
    for (int attempt = 0; attempt < 2; ++attempt) {
        TestStorage database(Backend::Postgres);
        SlowSchemaCommits(database);
        std::barrier together(kServers);
        std::vector<std::string> failures(kServers);
        std::vector<std::thread> servers;
        for (int i = 0; i < kServers; ++i) {
            servers.emplace_back([&, i] {
                together.arrive_and_wait();
                try {
                    auto storage = database.Open();
                    const auto segments = SplitPath("started/s" + std::to_string(i));
                    auto written = storage->ReplaceSubtree(segments, FlattenValue(PathKey(segments), nlohmann::json(i)));
                    if (!written.ok()) failures[i] = written.error().message + " " + written.error().detail;
                } catch (const std::exception& ex) {
                    failures[i] = ex.what();
                }
            });
        }
        for (auto& s : servers) s.join();
        for (int i = 0; i < kServers; ++i) EXPECT_EQ(failures[i], "") << "server " << i << ", attempt " << attempt;
    }
}

}  // namespace
}  // namespace ludo::service
