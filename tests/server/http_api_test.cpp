#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "backend_fixture.h"
#include "test_server.h"

namespace ludo::server {
namespace {

using nlohmann::json;

struct Reply {
    int status = 0;
    json body;
    int code() const { return body.contains("error") ? body["error"].value("code", 0) : 0; }
};

class HttpApiTest : public testing::BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        if (IsSkipped()) return;
        server_ = std::make_unique<testing::TestServer>(openStorage(), clock_);
    }

    static Reply toReply(const httplib::Result& r) {
        if (!r) return Reply{-1, json()};
        return Reply{r->status, json::parse(r->body, nullptr, false)};
    }

    static httplib::Headers auth(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

    Reply post(const std::string& path, const std::string& body, const httplib::Headers& headers = {}) {
        auto client = server_->client();
        return toReply(client.Post(path.c_str(), headers, body, "application/json"));
    }
    Reply put(const std::string& path, const std::string& body, const httplib::Headers& headers) {
        auto client = server_->client();
        return toReply(client.Put(path.c_str(), headers, body, "application/json"));
    }
    Reply get(const std::string& path, const httplib::Headers& headers = {}) {
        auto client = server_->client();
        return toReply(client.Get(path.c_str(), headers));
    }

    json signUp(const std::string& email, const std::string& name = "Player") {
        auto reply = post("/v1/accounts/signup",
                          json{{"email", email}, {"password", "password1"}, {"displayName", name}}.dump());
        EXPECT_EQ(reply.status, 200) << reply.body.dump();
        return reply.body;
    }

    service::ManualClock clock_;
    std::unique_ptr<testing::TestServer> server_;
};

TEST_P(HttpApiTest, RegisterSignInRenameStoreAndReadBack) {
    const auto created = signUp("http@example.com", "");
    const std::string id = created["user"]["id"];
    EXPECT_EQ(created["expiresIn"], 3600);

    auto signedIn = post("/v1/accounts/signin", R"({"email":"http@example.com","password":"password1"})");
    ASSERT_EQ(signedIn.status, 200);
    const std::string token = signedIn.body["idToken"];
    EXPECT_EQ(signedIn.body["user"]["id"], id);

    const std::string tricky = "Na\"me\\ with \\\"escapes\\\"";
    auto renamed = post("/v1/accounts/profile", json{{"displayName", tricky}}.dump(), auth(token));
    ASSERT_EQ(renamed.status, 200) << renamed.body.dump();
    EXPECT_EQ(get("/v1/accounts/me", auth(token)).body["user"]["displayName"], tricky);

    const json record = {{"name", tricky}, {"email", "http@example.com"}, {"userid", id}};
    ASSERT_EQ(put("/v1/data/Users/" + id, record.dump(), auth(token)).status, 200);
    EXPECT_EQ(get("/v1/data/Users/" + id, auth(token)).body, record);
    EXPECT_EQ(get("/v1/data/Users/" + id + "/name", auth(token)).body, tricky);
    EXPECT_EQ(get("/v1/data/Users/" + id + "/withdraw", auth(token)).body, nullptr);
}

TEST_P(HttpApiTest, RefreshAndSignOut) {
    const auto created = signUp("tokens@example.com");
    auto refreshed = post("/v1/accounts/refresh", json{{"refreshToken", created["refreshToken"]}}.dump());
    ASSERT_EQ(refreshed.status, 200);
    ASSERT_EQ(
        post("/v1/accounts/signout", json{{"refreshToken", refreshed.body["refreshToken"]}}.dump()).status,
        200);
    auto revoked =
        post("/v1/accounts/refresh", json{{"refreshToken", refreshed.body["refreshToken"]}}.dump());
    EXPECT_EQ(revoked.status, 401);
    EXPECT_EQ(revoked.code(), 101);
}

TEST_P(HttpApiTest, ExpiredTokensAreRefused) {
    const auto created = signUp("late@example.com");
    clock_.advance(3600);
    auto reply = get("/v1/accounts/me", auth(created["idToken"]));
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(reply.code(), 101);
}

struct ErrorCase {
    std::string name;
    std::string method;
    std::string path;  // "{me}"/"{other}" stand for user ids
    std::string body;
    std::string credentials;  // "me", "forged", "operator", "bad-operator" or none
    int status;
    int code;
};

TEST_P(HttpApiTest, EveryErrorHasItsStatusAndCode) {
    signUp("taken@example.com");
    const auto me = signUp("me@example.com");
    const auto other = signUp("other@example.com");
    const std::string meId = me["user"]["id"], otherId = other["user"]["id"];
    std::string forged = me["idToken"];
    forged.replace(0, meId.size(), otherId);

    const std::vector<ErrorCase> cases = {
        {"MissingEmail", "POST", "/v1/accounts/signup", R"({"password":"password1"})", "", 400, 37},
        {"MissingPassword", "POST", "/v1/accounts/signup", R"({"email":"n@example.com"})", "", 400, 38},
        {"InvalidEmail", "POST", "/v1/accounts/signup", R"({"email":"nope","password":"password1"})", "", 400,
         11},
        {"WeakPassword", "POST", "/v1/accounts/signup", R"({"email":"n@example.com","password":"short"})", "",
         400, 23},
        {"EmailInUse", "POST", "/v1/accounts/signup",
         R"({"email":"taken@example.com","password":"password1"})", "", 409, 8},
        {"WrongPassword", "POST", "/v1/accounts/signin",
         R"({"email":"taken@example.com","password":"password2"})", "", 401, 12},
        {"UserNotFound", "POST", "/v1/accounts/signin",
         R"({"email":"ghost@example.com","password":"password1"})", "", 404, 14},
        {"SignInMissingEmail", "POST", "/v1/accounts/signin", R"({"email":"","password":"x"})", "", 400, 37},
        {"SignInMissingPassword", "POST", "/v1/accounts/signin", R"({"email":"a@b.co"})", "", 400, 38},
        {"MalformedAccountBody", "POST", "/v1/accounts/signin", R"({"email":)", "", 400, 103},
        {"AccountBodyNotAnObject", "POST", "/v1/accounts/signin", R"(["a@b.co"])", "", 400, 103},
        {"DeeplyNestedAccountBody", "POST", "/v1/accounts/signin",
         std::string(100000, '[') + std::string(100000, ']'), "", 400, 103},
        {"DeeplyNestedValue", "PUT", "/v1/data/Users/{me}",
         std::string(100000, '[') + std::string(100000, ']'), "me", 400, 104},
        {"FieldOfWrongType", "POST", "/v1/accounts/signin", R"({"email":5,"password":"x"})", "", 400, 106},
        {"NoToken", "GET", "/v1/data/Users/{me}", "", "", 401, 101},
        {"ForgedToken", "GET", "/v1/data/Users/{other}", "", "forged", 401, 101},
        {"ReadOthersNode", "GET", "/v1/data/Users/{other}", "", "me", 403, 102},
        {"WriteOthersNode", "PUT", "/v1/data/Users/{other}", R"({"name":"x"})", "me", 403, 102},
        {"ReadAllUsers", "GET", "/v1/data/Users", "", "me", 403, 102},
        {"MalformedValue", "PUT", "/v1/data/Users/{me}", R"({"name":)", "me", 400, 103},
        {"BadSegment", "PUT", "/v1/data/Users/{me}/a$b", "1", "me", 400, 104},
        {"BadKey", "PUT", "/v1/data/Users/{me}", R"({"a[0]":1})", "me", 400, 104},
        {"Oversized", "PUT", "/v1/data/Users/{me}", std::string(300 * 1024, ' '), "me", 413, 105},
        {"OversizedAccountBody", "POST", "/v1/accounts/signin", std::string(300 * 1024, ' '), "", 413, 105},
        {"UnknownEndpoint", "GET", "/v1/nothing", "", "", 404, 107},
        {"WrongOperatorKey", "GET", "/v1/data/Users", "", "bad-operator", 403, 102},
        {"OperatorWrites", "PUT", "/v1/data/Users/{me}", "1", "operator", 403, 102},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.path;
        if (auto at = path.find("{me}"); at != std::string::npos) path.replace(at, 4, meId);
        if (auto at = path.find("{other}"); at != std::string::npos) path.replace(at, 7, otherId);
        httplib::Headers headers;
        if (c.credentials == "me") headers = auth(me["idToken"]);
        if (c.credentials == "forged") headers = auth(forged);
        if (c.credentials == "operator") headers = {{"X-Operator-Key", testing::kTestOperatorKey}};
        if (c.credentials == "bad-operator") headers = {{"X-Operator-Key", testing::kTestOperatorKey + "x"}};
        const auto reply = c.method == "GET"   ? get(path, headers)
                           : c.method == "PUT" ? put(path, c.body, headers)
                                               : post(path, c.body, headers);
        EXPECT_EQ(reply.status, c.status) << reply.body.dump();
        EXPECT_EQ(reply.code(), c.code) << reply.body.dump();
        EXPECT_TRUE(reply.body["error"]["message"].is_string());
    }
    EXPECT_EQ(get("/v1/data/Users/" + otherId, {{"X-Operator-Key", testing::kTestOperatorKey}}).body, nullptr)
        << "no refused write reached the tree";
}

TEST_P(HttpApiTest, OperatorReadsEveryUser) {
    const auto a = signUp("a@example.com");
    const std::string aId = a["user"]["id"];
    ASSERT_EQ(put("/v1/data/Users/" + aId, R"({"name":"A"})", auth(a["idToken"])).status, 200);
    auto all = get("/v1/data/Users", {{"X-Operator-Key", testing::kTestOperatorKey}});
    ASSERT_EQ(all.status, 200);
    EXPECT_EQ(all.body, json({{aId, {{"name", "A"}}}}));
}

TEST_P(HttpApiTest, RepeatedFailedSignInsAreLimited) {
    signUp("target@example.com");
    std::vector<int> statuses;
    for (int i = 0; i < 7; ++i) {
        statuses.push_back(
            post("/v1/accounts/signin", R"({"email":"target@example.com","password":"guess-123"})").status);
    }
    EXPECT_EQ(statuses, (std::vector<int>{401, 401, 401, 401, 401, 429, 429}));
    EXPECT_EQ(post("/v1/accounts/signin", R"({"email":"target@example.com","password":"password1"})").code(),
              100);
}

TEST_P(HttpApiTest, LogLinesAreJsonAndHoldNoSecrets) {
    const auto created = signUp("log@example.com");
    get("/v1/accounts/me", auth(created["idToken"]));
    post("/v1/accounts/signin", R"({"email":"log@example.com","password":"password1"})");
    // A request's line is written just after its answer has been sent.
    auto lines = server_->logLines();
    for (int i = 0; i < 1000 && lines.size() < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        lines = server_->logLines();
    }
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines) {
        const auto entry = json::parse(line);
        for (const char* field : {"time", "level", "method", "path", "status", "duration_ms"}) {
            EXPECT_TRUE(entry.contains(field)) << field << " in " << line;
        }
        for (const std::string& secret : {std::string("password1"), created["idToken"].get<std::string>(),
                                          created["refreshToken"].get<std::string>()}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

TEST_P(HttpApiTest, HealthAnswers) {
    auto reply = get("/health");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body["status"], "ok");
}

LUDO_INSTANTIATE_FOR_BACKENDS(HttpApiTest);

}  // namespace
}  // namespace ludo::server
