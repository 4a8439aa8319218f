/*
 * Starts real server processes on PostgreSQL and talks to them over HTTP, for what one in-process
 * server can't show: a wait on one process answered by a step through another, and a start before
 * the database exists. Requests go through two helpers, one that signs up an account for its token
 * and one that sends a call with that token. Both tests first ask whether PostgreSQL can be used
 * and hand the reason to LUDO_SKIP_UNLESS_CI if not.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include <nlohmann/json.hpp>

#include "pg_backends.h"
#include "server_process.h"
#include "support/skip_unless_ci.h"
#include "server/core/crypto.h"
#include "test_storage.h"

namespace ludo::server {
namespace {

using nlohmann::json;

// Asserts nothing itself: no response gives status -1 and a null value, and a body that isn't JSON
// gives a discarded value instead of an exception. Methods other than GET are sent as POST.
json Call(const testing::ServerProcess& server, const std::string& method, const std::string& path,
          const std::string& token, const std::string& body = "{}", int* status = nullptr) {
    // The client is made per call, so the poll's thread and the test's own requests don't share
    // one.
    auto client = server.Client();
    client.set_read_timeout(30, 0);
    const httplib::Headers headers{{"Authorization", "Bearer " + token}};
    auto r = method == "GET" ? client.Get(path.c_str(), headers)
                             : client.Post(path.c_str(), headers, body, "application/json");
    if (status) *status = r ? r->status : -1;
    return r ? json::parse(r->body, nullptr, false) : json();
}

// Gives an empty string when no response came. A response must carry `idToken`, since get throws
// on a null value.
std::string SignUp(const testing::ServerProcess& server, const std::string& email) {
    auto client = server.Client();
    auto r = client.Post("/v1/accounts/signup", json{{"email", email}, {"password", "password1"}}.dump(),
                         "application/json");
    EXPECT_TRUE(r && r->status == 200);
    return r ? json::parse(r->body)["idToken"].get<std::string>() : "";
}

// Two real servers on one PostgreSQL: a player on either sees the same room, and a wait on one
// server wakes when a step is taken through the other.
TEST(RoomsAcrossServerProcesses, AWaitOnOneServerWakesOnAStepThroughTheOther) {
    const auto backend = testing::Backend::Postgres;
    if (auto why = testing::TestStorage::UnavailableReason(backend); !why.empty()) LUDO_SKIP_UNLESS_CI(why);
    // Declared before the servers, so it is destroyed after both processes are gone.
    testing::TestStorage database(backend);
    testing::ServerProcess a(LUDO_SERVER_EXE, database.location());
    testing::ServerProcess b(LUDO_SERVER_EXE, database.location());
    const auto host = SignUp(a, "host@rooms.test");
    const auto guest = SignUp(b, "guest@rooms.test");

    int status = 0;
    const auto room = Call(a, "POST", "/v1/rooms", host, R"({"players": 2})", &status);
    ASSERT_EQ(status, 201) << room.dump();
    const std::string code = room["code"];
    EXPECT_EQ(Call(b, "POST", "/v1/rooms/" + code + "/join", guest)["seat"], 1);
    EXPECT_EQ(Call(a, "POST", "/v1/rooms/" + code + "/start", host)["started"], true);
    // Read before the roll, so the poll asks for what comes after the start and gets the roll
    // alone.
    const auto seen = Call(b, "GET", "/v1/rooms/" + code, guest)["events"].get<int>();

    auto poll = std::async(std::launch::async, [&] {
        return Call(b, "GET", "/v1/rooms/" + code + "/events?after=" + std::to_string(seen), guest);
    });
    // Whether the wait reaches its server before or after the roll, it must answer with the roll
    // (the service's own test pins the order that needs the notification).
    const auto rolled = Call(a, "POST", "/v1/rooms/" + code + "/intents", host, R"({"type": "roll"})", &status);
    ASSERT_EQ(status, 200) << rolled.dump();
    const auto woken = poll.get();
    ASSERT_EQ(woken["events"].size(), 1u) << woken.dump();
    EXPECT_EQ(woken["events"][0]["type"], "rolled");
    EXPECT_EQ(Call(b, "GET", "/v1/rooms/" + code, guest)["rolls"].size(), 1u);
    EXPECT_EQ(Call(b, "POST", "/v1/rooms/" + code + "/intents", guest, R"({"type": "roll", "seat": 0})", &status)["error"]["code"], 119);
}

// A server whose database is not there yet starts, says so on /health and serves once it is.
TEST(ServerProcessStorage, StartsWithoutItsDatabaseAndServesOnceItIsThere) {
    const auto backend = testing::Backend::Postgres;
    if (auto why = testing::TestStorage::UnavailableReason(backend); !why.empty()) LUDO_SKIP_UNLESS_CI(why);
    // A random name keeps runs on one PostgreSQL apart. It goes into the SQL unquoted, which
    // letters, digits and underscores allow.
    const std::string name = "ludo_later_" + service::RandomHex(6);
    std::string url = std::getenv("LUDO_TEST_PG_URL");
    // LUDO_TEST_PG_URL has to contain "/ludo_test", or replace throws. Just that part is swapped,
    // so options after it stay.
    url.replace(url.find("/ludo_test"), std::string("/ludo_test").size(), "/" + name);
    testing::PgAdmin admin;
    // Drops the database however the test ends. IF EXISTS covers an end before it was created,
    // FORCE cuts connections still open, and errors are swallowed because an exception leaving a
    // destructor would end the program.
    struct Dropper {
        testing::PgAdmin& admin;
        std::string name;
        ~Dropper() {
            try {
                admin.Exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
            } catch (...) {
            }
        }
    } dropper{admin, name};

    testing::ServerProcess server(LUDO_SERVER_EXE, url);
    auto client = server.Client();
    auto health = client.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 503);
    EXPECT_EQ(health->get_header_value("Retry-After"), "1");
    EXPECT_EQ(json::parse(health->body)["error"]["code"], 109);
    auto early = client.Post("/v1/accounts/signup", json{{"email", "early@x.test"}, {"password", "password1"}}.dump(),
                             "application/json");
    ASSERT_TRUE(early);
    EXPECT_EQ(early->status, 503);

    admin.Exec("CREATE DATABASE " + name);
    // The lambda stores each answer in `health`, so the checks below read the one that ended the
    // wait.
    ASSERT_TRUE(testing::WaitUntil([&] {
        health = client.Get("/health");
        return health && health->status == 200;
    }));
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(json::parse(health->body), (json{{"status", "ok"}, {"writable", true}}));
    // The same process, not restarted, now takes the kind of request it refused before.
    EXPECT_FALSE(SignUp(server, "later@x.test").empty());
}

}  // namespace
}  // namespace ludo::server
