/*
 * Runs the server executable's payouts commands as child processes and checks their exit status,
 * output and effect on the stored data. Requests are written through the service or the game's
 * embedded backend, then list shows those waiting, done moves one to the ledger and paid shows the
 * ledger. Across the tests status 0 means success, 1 a storage or request that cannot be used, 2 a
 * wrong command line, and 3 that the work was done but a request involved is malformed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "backend_fixture.h"
#include "server/core/clock.h"
#include "platform/online_client/embedded_backend.h"
#include "server/payouts/payout_report.h"
#include "run_command.h"
#include "server/core/service.h"
#include "server/storage/storage_location.h"
#include "test_server.h"

namespace ludo::server {
namespace {

using nlohmann::json;
using testing::CommandOutcome;
using testing::RunCommand;

// Puts the executable and the payouts subcommand in front, so Payouts({"list"}) runs the server
// with "payouts list". An empty list runs payouts with no action.
CommandOutcome Payouts(std::vector<std::string> args) {
    args.insert(args.begin(), {LUDO_SERVER_EXE, "payouts"});
    return RunCommand(args);
}

TEST(PayoutsCommand, BadCommandLinesAndStoragesGetAClearMessageAndAFailingStatus) {
    testing::TempDir dir;
    const std::string db = (dir.path() / "ludo.db").string();
    // The returned storage is a temporary, destroyed at the end of this statement, so the commands
    // below find the file already created and closed.
    service::OpenStorage(db);  // an empty, valid database
    const std::string missing = (dir.path() / "missing.db").string();
    const std::string notADatabase = (dir.path() / "notes.txt").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // command opens the file.
    std::ofstream(notADatabase) << "not a database, just some words that are long enough for a header\n";

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // Status 2 cases fail on the arguments themselves; status 1 cases are well formed but name a
    // storage that cannot be opened or a user that cannot be paid.
    const std::vector<Case> cases = {
        {{}, 2, "say what to do"},
        {{"pay", "--storage", db}, 2, "unknown payouts command pay"},
        {{"list"}, 2, "--storage LOCATION is required"},
        {{"list", "--storage"}, 2, "--storage needs a value"},
        {{"list", "--storage", db, "--csv"}, 2, "unknown option --csv"},
        {{"list", "extra", "--storage", db}, 2, "unexpected argument extra"},
        {{"done", "--storage", db}, 2, "done needs the USER_ID"},
        {{"done", "u1", "u2", "--storage", db}, 2, "unexpected argument u2"},
        {{"list", "--storage", missing}, 1, "cannot open " + missing},
        {{"list", "--storage", "sqlite:" + missing}, 1, "cannot open " + missing},
        {{"list", "--storage", notADatabase}, 1, "file is not a database"},
        {{"list", "--storage", "postgresql://127.0.0.1:1/none"}, 1, "cannot connect to PostgreSQL"},
        {{"done", "nobody", "--storage", db}, 1, "user nobody has no waiting request"},
        {{"done", "a.b", "--storage", db}, 1, "not a user id"},
    };
    for (const auto& c : cases) {
        const auto outcome = Payouts(c.args);
        const auto line = json(c.args).dump();
        EXPECT_EQ(outcome.exitStatus, c.status) << line << "\n" << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << line << "\n" << outcome.err;
        // Messages go to stderr alone, so a script reading the output of a failed command gets
        // nothing it could take for data.
        EXPECT_EQ(outcome.out, "") << line;
    }
    // The cases named this path twice, once plain and once with the sqlite: prefix; neither may
    // create the file.
    EXPECT_FALSE(std::filesystem::exists(missing)) << "a mistyped path makes no empty database";

    // Help that was asked for is a success and goes to stdout, unlike the usage errors above.
    const auto help = Payouts({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.out.find("payouts done USER_ID"), std::string::npos);
}

class PayoutsCommandOnStorage : public testing::BackendTest {};

TEST_P(PayoutsCommandOnStorage, ListsPaysAndReportsMalformedRequests) {
    const auto location = database().location();
    {
        service::SystemClock clock;
        // The service lives in its own block so that it is destroyed before the commands open the
        // same database from other processes.
        service::Service service(OpenStorage(), clock, testing::TestServiceSettings());
        ASSERT_TRUE(service.storage().InsertAccount({"u1", "rahim@example.com", "", "hash", 0}).ok());
        ASSERT_TRUE(service.storage().InsertAccount({"u2", "karim@example.com", "", "hash", 0}).ok());
        ASSERT_TRUE(service.tree()
                        .Set(service::Principal::User("u1"), {"Users", "u1", "withdraw"},
                             R"({"number":"01712345678","coin":"10000"})")
                        .ok());
        // The same request as u1's except that coin is a JSON number and not a string. The tree
        // stores it without complaint; it is the payouts command that reports it.
        ASSERT_TRUE(service.tree()
                        .Set(service::Principal::User("u2"), {"Users", "u2", "withdraw"},
                             R"({"number":"01812345678","coin":10000})")
                        .ok());
    }
    const auto listed = Payouts({"list", "--json", "--storage", location});
    // One malformed request makes the status 3, yet both requests are still printed, so a caller
    // must not treat 3 as meaning there is no output.
    EXPECT_EQ(listed.exitStatus, 3) << listed.err;
    EXPECT_NE(listed.err.find("malformed"), std::string::npos);
    // With exceptions turned off, text that is not JSON gives a discarded value, for which
    // is_array() is false. The assertion then fails and shows the output instead of the test
    // ending in an exception.
    const auto entries = json::parse(listed.out, nullptr, false);
    ASSERT_TRUE(entries.is_array() && entries.size() == 2) << listed.out;
    EXPECT_EQ(entries[0]["email"], "rahim@example.com");
    EXPECT_EQ(entries[0]["problems"], json::array());
    EXPECT_EQ(entries[1]["problems"], json::array({R"("coin" is a number (10000), not a string)"}));

    const auto done = Payouts({"done", "u1", "--storage", location});
    EXPECT_EQ(done.exitStatus, 0) << done.err;
    EXPECT_NE(done.out.find("01712345678"), std::string::npos) << done.out;
    const auto table = Payouts({"list", "--storage", location});
    // The paid request has left the waiting list, and the other user's is untouched.
    EXPECT_EQ(table.out.find("01712345678"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("01812345678"), std::string::npos) << table.out;

    const auto ledger = Payouts({"paid", "--json", "--storage", location});
    EXPECT_EQ(ledger.exitStatus, 0) << ledger.err;
    const auto paid = json::parse(ledger.out, nullptr, false);
    ASSERT_TRUE(paid.is_array() && paid.size() == 1) << ledger.out;
    EXPECT_EQ(paid[0]["userId"], "u1");
    // The time comes from the real clock, so only its type is checked.
    EXPECT_TRUE(paid[0]["paidAt"].is_string());

    const auto malformedDone = Payouts({"done", "u2", "--json", "--storage", location});
    // A malformed request can still be marked as paid: it moves to the ledger like any other, and
    // status 3 carries the warning. The paid command then also returns 3, while list has nothing
    // left to show.
    EXPECT_EQ(malformedDone.exitStatus, 3) << "moved, and told that it is malformed: " << malformedDone.err;
    EXPECT_EQ(json::parse(malformedDone.out, nullptr, false)["userId"], "u2") << malformedDone.out;
    EXPECT_EQ(Payouts({"paid", "--storage", location}).exitStatus, 3)
        << "the ledger keeps its problems in sight";
    EXPECT_EQ(Payouts({"list", "--storage", location}).out, "no waiting requests\n");
}

LUDO_INSTANTIATE_FOR_BACKENDS(PayoutsCommandOnStorage);

// The current time cut to whole seconds and formatted by UtcTime, for comparing with the writtenAt
// that list prints.
std::string UtcNow() {
    return UtcTime(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

TEST(PayoutsCommand, WorksOnTheGamesOwnEmbeddedDatabaseWhileTheGameHasItOpen) {
    testing::TempDir dir;
    const std::string file = (dir.path() / "online.db").string();
    // The backend stays open to the end of the test, so each command below reads or changes the
    // file while this process holds it too.
    online_client::EmbeddedBackend game(file);
    auto session = game.SignUp("Player@Example.com", "password1");
    ASSERT_TRUE(session.ok()) << session.error().message;
    const auto& id = session->user.id;
    const json record = {{"name", "Player One"}, {"email", "Player@Example.com"}, {"userid", id}};
    ASSERT_TRUE(game.SetValue(session->idToken, {"Users", id}, record.dump()).ok());
    const auto before = UtcNow();
    ASSERT_TRUE(game.SetValue(session->idToken, {"Users", id, "withdraw"},
                              R"({"number":"player@paypal.example.com","coin":"10000"})")
                    .ok());
    const auto after = UtcNow();

    const auto listed = Payouts({"list", "--json", "--storage", file});
    ASSERT_EQ(listed.exitStatus, 0) << listed.err;
    const auto entries = json::parse(listed.out, nullptr, false);
    ASSERT_TRUE(entries.is_array() && entries.size() == 1) << listed.out;
    EXPECT_EQ(entries[0]["userId"], id);
    // The address was typed with capitals at sign-up and in the record; the listing gives it in
    // lower case.
    EXPECT_EQ(entries[0]["email"], "player@example.com");
    EXPECT_EQ(entries[0]["name"], "Player One");
    EXPECT_EQ(entries[0]["method"], "paypal");
    EXPECT_EQ(entries[0]["coin"], "10000");
    const std::string written = entries[0]["writtenAt"];
    // These are string comparisons, which work because the text sorts in time order. Both ends are
    // inclusive, as all three times often fall within the same second.
    EXPECT_TRUE(before <= written && written <= after) << before << " <= " << written << " <= " << after;

    ASSERT_EQ(Payouts({"done", id, "--storage", file}).exitStatus, 0);
    EXPECT_EQ(Payouts({"list", "--storage", file}).out, "no waiting requests\n");
    // The record is back to what was saved before the request: done removed the withdraw node and
    // nothing else. Comparing text works because nlohmann::json writes object keys in sorted
    // order.
    EXPECT_EQ(game.GetValue(session->idToken, {"Users", id}).value(), record.dump()) << "the game reads on";
    ASSERT_TRUE(game.SetValue(session->idToken, {"Users", id, "withdraw"},
                              R"({"number":"01712345678","coin":"10000"})")
                    .ok())
        << "the player may ask again";
    // A size of 1 shows that the new request stands alone and the paid one did not return to the
    // list.
    const auto again = json::parse(Payouts({"list", "--json", "--storage", file}).out, nullptr, false);
    ASSERT_TRUE(again.is_array() && again.size() == 1);
    EXPECT_EQ(again[0]["method"], "bkash");
}

}  // namespace
}  // namespace ludo::server
