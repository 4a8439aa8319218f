#include "backend_fixture.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pg_backends.h"
#include "server/storage/storage_location.h"
#include "test_server.h"

namespace ludo::server {
namespace {

using nlohmann::json;

// Where a read is answered: with the read pool refusing all work (a queue of 0), only a read
// answered on the socket's own thread can succeed (from a local storage at once, from one over
// a socket on the loop's own connection), so the status tells which way each one went.
class HttpReadsTest : public testing::BackendTest {
protected:
    void StartServer(std::size_t inlineReadRows, std::size_t readQueue = 0) {
        auto http = testing::TestHttpSettings();
        http.readQueue = readQueue;
        http.inlineReadRows = inlineReadRows;
        server_.reset();  // one server per SQLite file
        server_ = std::make_unique<testing::TestServer>(OpenStorage(), clock_, testing::TestServiceSettings(),
                                                        http);
        auto reply = server_->Client().Post("/v1/accounts/signup",
                                            json{{"email", "reads" + std::to_string(++starts_) + "@example.com"},
                                                 {"password", "password1"}}
                                                .dump(),
                                            "application/json");
        ASSERT_TRUE(reply && reply->status == 200);
        const auto body = json::parse(reply->body);
        user_ = body["user"]["id"];
        auth_ = {{"Authorization", "Bearer " + body["idToken"].get<std::string>()}};
        // Four rows: the user's node, two fields and the object holding one of them.
        auto put = server_->Client().Put(("/v1/data/Users/" + user_).c_str(), auth_,
                                         R"({"name":"n","withdraw":{"coin":"7"}})", "application/json");
        ASSERT_TRUE(put && put->status == 200);
    }

    int Status(const std::string& target, const httplib::Headers& headers) {
        auto reply = server_->Client().Get(target.c_str(), headers);
        return reply ? reply->status : -1;
    }

    service::ManualClock clock_;
    std::unique_ptr<testing::TestServer> server_;
    std::string user_;
    httplib::Headers auth_;
    int starts_ = 0;
};

TEST_P(HttpReadsTest, SmallReadsAreAnsweredOnTheSocketsThreadAndTheRestGoToThePool) {
    // A refusal is answered at once from a local storage; from one over a socket the pool says why.
    const bool local = GetParam() == testing::Backend::Sqlite;
    const int atOnce = 200;
    struct Case {
        std::string name;
        std::size_t inlineReadRows;
        std::string target;  // "{user}" stands for the user's id
        bool signedIn;
        int status;
    };
    const std::vector<Case> cases = {
        {"WithinTheRows", 4, "/v1/data/Users/{user}", true, atOnce},
        {"ALeafWithinTheRows", 1, "/v1/data/Users/{user}/withdraw/coin", true, atOnce},
        {"NothingStored", 1, "/v1/data/Users/{user}/none", true, atOnce},
        {"PastTheRows", 3, "/v1/data/Users/{user}", true, 503},
        {"NoneAtOnce", 0, "/v1/data/Users/{user}/name", true, 503},
        {"AnotherUsersNodeIsRefusedAtOnce", 4, "/v1/data/Users/someone", true, local ? 403 : 503},
        {"ABadTokenIsRefusedAtOnce", 4, "/v1/data/Users/{user}", false, local ? 401 : 503},
        {"OtherReadsGoToThePool", 4, "/v1/accounts/me", true, 503},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartServer(c.inlineReadRows);
        std::string target = c.target;
        if (auto at = target.find("{user}"); at != std::string::npos) target.replace(at, 6, user_);
        const httplib::Headers headers =
            c.signedIn ? auth_ : httplib::Headers{{"Authorization", "Bearer not-a-token"}};
        EXPECT_EQ(Status(target, headers), c.status);
    }
}

TEST_P(HttpReadsTest, AReadGetsTheSameAnswerAtOnceAsFromThePool) {
    std::vector<std::string> bodies;
    for (const std::size_t inlineReadRows : {std::size_t{4}, std::size_t{0}}) {
        StartServer(inlineReadRows, 4096);
        auto reply = server_->Client().Get(("/v1/data/Users/" + user_).c_str(), auth_);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->get_header_value("Content-Type"), "application/json");
        EXPECT_FALSE(reply->get_header_value("X-Request-Id").empty());
        bodies.push_back(reply->body);
    }
    EXPECT_EQ(json::parse(bodies[0]), json::parse(R"({"name":"n","withdraw":{"coin":"7"}})"));
    EXPECT_EQ(bodies[0], bodies[1]);
}

LUDO_INSTANTIATE_FOR_BACKENDS(HttpReadsTest);

// Only a storage over a socket has a connection to lose.
using HttpLoopReadsTest = HttpReadsTest;

TEST_P(HttpLoopReadsTest, AReadOnALostConnectionIsMadeAnotherWayAndTheLoopConnectsAgain) {
    StartServer(4);  // the pool refuses all work, so 200 means the loop's own connection answered
    const auto target = "/v1/data/Users/" + user_;
    ASSERT_EQ(Status(target, auth_), 200);
    database().CutConnections();
    // The loss shows on the next read, which goes to the pool (refused here); the loop then
    // connects again on a thread of its own.
    std::vector<int> statuses;
    for (int i = 0; i < 20000 && (statuses.empty() || statuses.back() != 200); ++i)
        statuses.push_back(Status(target, auth_));
    ASSERT_GE(statuses.size(), 2u);
    EXPECT_EQ(statuses.front(), 503) << "the first read after the loss went to the pool";
    EXPECT_EQ(statuses.back(), 200);
    for (const int status : statuses) EXPECT_TRUE(status == 200 || status == 503) << status;
}

// A frozen node keeps every socket quiet: a read waiting on it past the connection's bound is
// made another way, and the loop connects again.
TEST_P(HttpLoopReadsTest, AReadOnAFrozenNodeIsAnsweredAnotherWay) {
    service::PostgresSettings postgres;
    postgres.statementTimeout = std::chrono::milliseconds(200);
    auto http = testing::TestHttpSettings();
    http.inlineReadRows = 4;
    server_ = std::make_unique<testing::TestServer>(service::OpenStorage(database().location(), true, postgres),
                                                    clock_, testing::TestServiceSettings(), http);
    auto reply = server_->Client().Post("/v1/accounts/signup",
                                        json{{"email", "frozen@example.com"}, {"password", "password1"}}.dump(),
                                        "application/json");
    ASSERT_TRUE(reply && reply->status == 200);
    const auto body = json::parse(reply->body);
    const httplib::Headers auth{{"Authorization", "Bearer " + body["idToken"].get<std::string>()}};
    const std::string target = "/v1/data/Users/" + body["user"]["id"].get<std::string>();
    ASSERT_EQ(server_->Client().Put(target.c_str(), auth, R"({"name":"n"})", "application/json")->status, 200);

    testing::PgAdmin admin;
    std::vector<std::unique_ptr<testing::FrozenBackend>> frozen;
    for (const auto& pid : admin.Backends(database().connectionName()))
        frozen.push_back(std::make_unique<testing::FrozenBackend>(std::stoi(pid)));
    auto client = server_->Client();
    client.set_read_timeout(60, 0);
    auto read = client.Get(target.c_str(), auth);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, 200);
    EXPECT_EQ(json::parse(read->body), json::parse(R"({"name":"n"})"));
}

INSTANTIATE_TEST_SUITE_P(Backends, HttpLoopReadsTest, ::testing::Values(testing::Backend::Postgres),
                         testing::BackendParamName);

}  // namespace
}  // namespace ludo::server
