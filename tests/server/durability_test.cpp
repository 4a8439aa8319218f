/*
 * Kills a running server with SIGKILL while clients are still sending, starts another on the same
 * storage and checks that what the first had answered still holds. One test does this for data
 * writes, the other for chains of refresh tokens in which each answer supplies the next request.
 * In both, client threads note a result only once its 200 reply has arrived, and the main thread
 * waits for enough of them before it kills. The notes are compared after the threads are joined
 * and the new server is up.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "server_process.h"
#include "backend_fixture.h"
#include "test_storage.h"

namespace ludo::server {
namespace {

using nlohmann::json;

// A failed open or prepare leaves no statement to step, so it comes out as "no answer" and fails
// the caller's comparison with "ok". The first row is enough: a sound database gives the single
// row "ok", a damaged one starts with a problem. The text is copied into result before finalizing,
// which frees SQLite's own copy.
std::string IntegrityCheck(const std::string& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
    std::string result = sqlite3_step(stmt) == SQLITE_ROW
                             ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                             : "no answer";
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

class Durability : public testing::BackendTest {};

TEST_P(Durability, EveryAcknowledgedWriteSurvivesSigkill) {
    const std::string location = database().location();
    const std::string credentials = R"({"email":"durable@example.com","password":"password1"})";

    // Numbers whose PUT was answered 200. A write cut off by the kill may or may not be stored, so
    // it is left out and nothing is expected of it.
    std::set<int> acknowledged;
    std::string userId;
    {
        testing::ServerProcess server(LUDO_SERVER_EXE, location);
        auto signUp = server.Client().Post("/v1/accounts/signup", credentials, "application/json");
        ASSERT_TRUE(signUp && signUp->status == 200);
        const auto session = json::parse(signUp->body);
        userId = session["user"]["id"];
        const std::string token = session["idToken"];

        std::mutex mutex;
        std::atomic<int> next{0};
        std::atomic<bool> stop{false};
        std::vector<std::thread> writers;
        for (int w = 0; w < 4; ++w) {
            // The writers capture the locals by reference, so they must be joined before this
            // block ends.
            writers.emplace_back([&] {
                auto client = server.Client();
                while (!stop) {
                    // The shared counter gives each write a number, and so a key, of its own: no
                    // later write can cover up a lost one.
                    const int n = next++;
                    auto reply = client.Put(("/v1/data/Users/" + userId + "/k" + std::to_string(n)).c_str(),
                                            {{"Authorization", "Bearer " + token}}, json{{"n", n}}.dump(),
                                            "application/json");
                    if (reply && reply->status == 200) {
                        std::lock_guard lock(mutex);
                        acknowledged.insert(n);
                    } else {
                        return;  // the server is gone
                    }
                }
            });
        }
        while (true) {
            {
                // The writers insert into the set at the same time, so even reading its size needs
                // the lock.
                std::lock_guard lock(mutex);
                if (acknowledged.size() >= 150) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The kill comes before stop is set; the other way round the writers could run dry first
        // and nothing would be under way when it strikes.
        const int status = server.Stop(SIGKILL);  // with writes still under way
        stop = true;
        for (auto& t : writers) t.join();
        EXPECT_TRUE(WIFSIGNALED(status));
    }

    testing::ServerProcess restarted(LUDO_SERVER_EXE, location);
    // Signing in with the same credentials also shows that the account itself outlived the kill.
    auto signIn = restarted.Client().Post("/v1/accounts/signin", credentials, "application/json");
    ASSERT_TRUE(signIn && signIn->status == 200);
    const std::string token = json::parse(signIn->body)["idToken"];
    auto stored =
        restarted.Client().Get(("/v1/data/Users/" + userId).c_str(), {{"Authorization", "Bearer " + token}});
    ASSERT_TRUE(stored && stored->status == 200);
    const auto node = json::parse(stored->body);
    for (int n : acknowledged) {
        const auto key =
            std::string("k").append(std::to_string(n));  // not "k" + ...: g++ 12 -O2 -Wrestrict false alarm
        // A missing key yields a null json, which differs from {"n": n}, so a lost write fails
        // here with its number instead of throwing.
        EXPECT_EQ(node.value(key, json()), json({{"n", n}})) << "acknowledged write " << n << " lost";
    }
    EXPECT_EQ(restarted.Stop(SIGTERM), 0) << "a clean stop on SIGTERM";
    // The file is checked only after the server has stopped, so no process is writing to it
    // meanwhile.
    if (GetParam() == testing::Backend::Sqlite) {
        EXPECT_EQ(IntegrityCheck(location.substr(7)), "ok");  // after "sqlite:"
    }
}

TEST_P(Durability, EveryRefreshTokenAnsweredBeforeASigkillWorksAfterIt) {
    const std::string location = database().location();
    constexpr int kChains = 10;  // as many accounts as one address may make in an hour
    // Each chain's refresh token from its last answer: the one its client would use next.
    std::vector<std::string> answered(kChains);
    {
        testing::ServerProcess server(LUDO_SERVER_EXE, location);
        for (int c = 0; c < kChains; ++c) {
            const auto body = json{{"email", "chain" + std::to_string(c) + "@example.com"}, {"password", "password1"}};
            auto signUp = server.Client().Post("/v1/accounts/signup", body.dump(), "application/json");
            ASSERT_TRUE(signUp && signUp->status == 200);
            answered[c] = json::parse(signUp->body)["refreshToken"];
        }
        std::atomic<int> refreshes{0};
        std::vector<std::thread> chains;
        for (int c = 0; c < kChains; ++c) {
            // Each thread touches only its own element of answered, and the main thread reads them
            // after the joins, so no lock is needed. c is captured by value because the loop goes
            // on changing it.
            chains.emplace_back([&, c] {
                auto client = server.Client();
                for (;;) {
                    auto reply = client.Post("/v1/accounts/refresh", json{{"refreshToken", answered[c]}}.dump(),
                                             "application/json");
                    // Returning here leaves the token just sent in answered[c], so the check after
                    // the restart sends that same token again.
                    if (!reply || reply->status != 200) return;  // the server is gone
                    answered[c] = json::parse(reply->body)["refreshToken"];
                    // Counted over all chains together: the kill waits for 40 * 10 = 400
                    // refreshes, not for 40 from each chain.
                    ++refreshes;
                }
            });
        }
        while (refreshes < 40 * kChains) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const int status = server.Stop(SIGKILL);  // with refreshes under way
        for (auto& t : chains) t.join();
        EXPECT_TRUE(WIFSIGNALED(status));
    }

    // Within the grace a client retries the refresh whose answer it lost, or simply goes on.
    testing::ServerProcess restarted(LUDO_SERVER_EXE, location);
    auto client = restarted.Client();
    for (int c = 0; c < kChains; ++c) {
        SCOPED_TRACE("chain " + std::to_string(c));
        // If the kill fell between storing a refresh and answering it, this is the second use of
        // the same token, and it must still be accepted.
        auto next = client.Post("/v1/accounts/refresh", json{{"refreshToken", answered[c]}}.dump(), "application/json");
        ASSERT_TRUE(next && next->status == 200) << "the answered token is refused";
        // Going one step further shows that the token handed out after the restart is itself
        // usable, not just answered.
        auto after = client.Post("/v1/accounts/refresh",
                                 json{{"refreshToken", json::parse(next->body)["refreshToken"]}}.dump(), "application/json");
        ASSERT_TRUE(after && after->status == 200) << "the token its retry answers is refused";
    }
}

LUDO_INSTANTIATE_FOR_BACKENDS(Durability);

}  // namespace
}  // namespace ludo::server
