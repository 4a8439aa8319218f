/*
 * Drives the server's JSON API over real HTTP and checks the answers for accounts, tokens, stored
 * data, repeated requests, error codes, sign-in limits and logging. The fixture starts a
 * TestServer on the storage backend under test and shares a manual clock with it, so a test can
 * move time on without sleeping. The helpers send one request and turn the result into a Reply
 * holding a status and a parsed body; the token a sign-up returns goes into later requests through
 * Auth. The last test needs no server and calls ErrorResponse directly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "backend_fixture.h"
#include "server/http/http_errors.h"
#include "test_server.h"

namespace ludo::server {
namespace {

using nlohmann::json;

using testing::Reply;
using testing::ToReply;

// GoogleTest builds a new fixture object for each test and backend, so the clock and the server
// are never carried over from one test to the next.
class HttpApiTest : public testing::BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // A skip in the base SetUp returns only from that function. Without this check the derived
        // SetUp would go on to open storage for a backend that was just skipped.
        if (IsSkipped()) return;
        server_ = std::make_unique<testing::TestServer>(OpenStorage(), clock_);
    }

    // Returns a multimap by value, so a caller can add further fields, such as Idempotency-Key, to
    // its own copy.
    static httplib::Headers Auth(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

    // The headers default to none because the sign-up, sign-in, refresh and sign-out routes are
    // called here without a token. Put has no such default, as writes under /v1/data need
    // credentials.
    Reply Post(const std::string& path, const std::string& body, const httplib::Headers& headers = {}) {
        auto client = server_->Client();
        return ToReply(client.Post(path.c_str(), headers, body, "application/json"));
    }
    Reply Put(const std::string& path, const std::string& body, const httplib::Headers& headers) {
        auto client = server_->Client();
        return ToReply(client.Put(path.c_str(), headers, body, "application/json"));
    }
    Reply Get(const std::string& path, const httplib::Headers& headers = {}) {
        auto client = server_->Client();
        return ToReply(client.Get(path.c_str(), headers));
    }

    // Returns the whole answer, from which tests take user.id, idToken and refreshToken. The
    // password is fixed to "password1", and later sign-ins in these tests rely on that. The check
    // is an EXPECT because GoogleTest's ASSERT macros cannot be used in a function that returns a
    // value.
    json SignUp(const std::string& email, const std::string& name = "Player") {
        auto reply = Post("/v1/accounts/signup",
                          json{{"email", email}, {"password", "password1"}, {"displayName", name}}.dump());
        EXPECT_EQ(reply.status, 200) << reply.body.dump();
        return reply.body;
    }

    // Declared before server_, so it is destroyed after it: the server keeps a valid clock until
    // it has shut down.
    service::ManualClock clock_;
    std::unique_ptr<testing::TestServer> server_;
};

TEST_P(HttpApiTest, RegisterSignInRenameStoreAndReadBack) {
    // An empty display name is accepted at sign-up; the profile call below sets one later.
    const auto created = SignUp("http@example.com", "");
    const std::string id = created["user"]["id"];
    EXPECT_EQ(created["expiresIn"], 3600);

    auto signedIn = Post("/v1/accounts/signin", R"({"email":"http@example.com","password":"password1"})");
    ASSERT_EQ(signedIn.status, 200);
    const std::string token = signedIn.body["idToken"];
    EXPECT_EQ(signedIn.body["user"]["id"], id);

    const std::string tricky = "Na\"me\\ with \\\"escapes\\\"";
    auto renamed = Post("/v1/accounts/profile", json{{"displayName", tricky}}.dump(), Auth(token));
    ASSERT_EQ(renamed.status, 200) << renamed.body.dump();
    EXPECT_EQ(Get("/v1/accounts/me", Auth(token)).body["user"]["displayName"], tricky);

    // The tricky name now also goes through the data tree, which is a different path through the
    // server than the profile above.
    const json record = {{"name", tricky}, {"email", "http@example.com"}, {"userid", id}};
    ASSERT_EQ(Put("/v1/data/Users/" + id, record.dump(), Auth(token)).status, 200);
    EXPECT_EQ(Get("/v1/data/Users/" + id, Auth(token)).body, record);
    // A stored object can be read field by field: a further path segment selects one member and
    // answers with its bare JSON value.
    EXPECT_EQ(Get("/v1/data/Users/" + id + "/name", Auth(token)).body, tricky);
    // The record has no "withdraw" member, and a path that holds nothing reads as JSON null.
    EXPECT_EQ(Get("/v1/data/Users/" + id + "/withdraw", Auth(token)).body, nullptr);
}

// A request sent again with its Idempotency-Key answers as its first try did: a sign-up signs in
// to the account it made, a write changes nothing more, also after a newer write of its path.
TEST_P(HttpApiTest, RequestsSentAgainWithTheirKeyAnswerAsTheFirstTry) {
    const auto body = json{{"email", "retry@example.com"}, {"password", "password1"}, {"displayName", "R"}}.dump();
    const httplib::Headers key = {{"Idempotency-Key", "3f1d9c2e-signup"}};
    const auto first = Post("/v1/accounts/signup", body, key);
    ASSERT_EQ(first.status, 200) << first.body.dump();
    // Same key and same body: the answer is a 200 for the same user id, where a plain second
    // sign-up would be a conflict.
    const auto again = Post("/v1/accounts/signup", body, key);
    ASSERT_EQ(again.status, 200) << again.body.dump();
    EXPECT_EQ(again.body["user"]["id"], first.body["user"]["id"]);
    EXPECT_EQ(Post("/v1/accounts/signup", body).status, 409) << "without the key the address is taken";

    const std::string id = first.body["user"]["id"];
    const std::string token = first.body["idToken"];
    auto headers = Auth(token);
    // Only this header set carries the key. The plain Auth(token) used for the "newer" write makes
    // that one an independent request.
    headers.emplace("Idempotency-Key", "write-1");
    const std::string path = "/v1/data/Users/" + id + "/note";
    ASSERT_EQ(Put(path, R"("first")", headers).status, 200);
    ASSERT_EQ(Put(path, R"("newer")", Auth(token)).status, 200);
    // The repeat reports success but must not be applied again, or it would put "first" back over
    // "newer".
    const auto repeat = Put(path, R"("first")", headers);
    EXPECT_EQ(repeat.status, 200) << repeat.body.dump();
    EXPECT_EQ(Get(path, Auth(token)).body, "newer");
    // A key stands for one particular request. Using it with a different body is refused with 422
    // and code 133, instead of being answered as the earlier write or applied as a new one.
    const auto reused = Put(path, R"("something else")", headers);
    EXPECT_EQ(reused.status, 422);
    EXPECT_EQ(reused.body["error"]["code"], 133);
    EXPECT_EQ(Get(path, Auth(token)).body, "newer");

    // An empty key, one of 256 characters and one with a space are each refused with 400 and code
    // 106, and the write they came with is not applied.
    for (const std::string& bad : std::vector<std::string>{"", std::string(256, 'k'), "has space"}) {
        auto badHeaders = Auth(token);
        badHeaders.emplace("Idempotency-Key", bad);
        const auto refused = Put(path, R"("x")", badHeaders);
        EXPECT_EQ(refused.status, 400) << "[" << bad << "]";
        EXPECT_EQ(refused.body["error"]["code"], 106);
    }
    EXPECT_EQ(Get(path, Auth(token)).body, "newer");
}

TEST_P(HttpApiTest, RefreshAndSignOut) {
    const auto created = SignUp("tokens@example.com");
    // The refresh answer holds a refresh token of its own, and it is that one, not the token from
    // the sign-up, that is signed out and tried again below.
    auto refreshed = Post("/v1/accounts/refresh", json{{"refreshToken", created["refreshToken"]}}.dump());
    ASSERT_EQ(refreshed.status, 200);
    ASSERT_EQ(
        Post("/v1/accounts/signout", json{{"refreshToken", refreshed.body["refreshToken"]}}.dump()).status,
        200);
    // After sign-out the same refresh token gets 401 with code 101, the code an expired or forged
    // ID token gets as well.
    auto revoked =
        Post("/v1/accounts/refresh", json{{"refreshToken", refreshed.body["refreshToken"]}}.dump());
    EXPECT_EQ(revoked.status, 401);
    EXPECT_EQ(revoked.code(), 101);
}

TEST_P(HttpApiTest, ExpiredTokensAreRefused) {
    const auto created = SignUp("late@example.com");
    // Moves the clock by exactly the 3600 that expiresIn announces. The token must already be
    // refused at that moment, not only after it.
    clock_.Advance(3600);
    auto reply = Get("/v1/accounts/me", Auth(created["idToken"]));
    EXPECT_EQ(reply.status, 401);
    EXPECT_EQ(reply.code(), 101);
}

// One row of the table below: a request to send and the status and error code it must get. The
// name serves only to label failures, and the body is ignored for GET.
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
    SignUp("taken@example.com");
    const auto me = SignUp("me@example.com");
    const auto other = SignUp("other@example.com");
    const std::string meId = me["user"]["id"], otherId = other["user"]["id"];
    // Overwrites the start of a genuine token with the other user's id and keeps the rest. The
    // ForgedToken case expects 401 for it, while a genuine token used on another user's node gets
    // 403.
    std::string forged = me["idToken"];
    forged.replace(0, meId.size(), otherId);

    // Some rows also fix which check comes first. The nested bodies are 200,000 bytes long and get
    // 400, with code 103 on an account route and 104 on a data route. The oversized ones are
    // 307,200 spaces, which are no valid JSON either, yet they get 413 and not a parse error.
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
        // Replaces the first occurrence only, which is enough because no path in the table holds a
        // placeholder twice. The 4 and 7 are the lengths of "{me}" and "{other}".
        if (auto at = path.find("{me}"); at != std::string::npos) path.replace(at, 4, meId);
        if (auto at = path.find("{other}"); at != std::string::npos) path.replace(at, 7, otherId);
        httplib::Headers headers;
        // An empty or unknown credentials word matches none of these lines and leaves the request
        // without credentials.
        if (c.credentials == "me") headers = Auth(me["idToken"]);
        if (c.credentials == "forged") headers = Auth(forged);
        if (c.credentials == "operator") headers = {{"X-Operator-Key", testing::kTestOperatorKey}};
        if (c.credentials == "bad-operator") headers = {{"X-Operator-Key", testing::kTestOperatorKey + "x"}};
        // Anything other than GET or PUT is sent as a POST, so a row with a new method needs a
        // branch here.
        const auto reply = c.method == "GET"   ? Get(path, headers)
                           : c.method == "PUT" ? Put(path, c.body, headers)
                                               : Post(path, c.body, headers);
        // These are EXPECTs, so one failing row does not keep the remaining rows from running.
        EXPECT_EQ(reply.status, c.status) << reply.body.dump();
        EXPECT_EQ(reply.code(), c.code) << reply.body.dump();
        EXPECT_TRUE(reply.body["error"]["message"].is_string());
    }
    // Read with the operator key, since the "me" token may not read this node. It was the target
    // of WriteOthersNode and must still be empty.
    EXPECT_EQ(Get("/v1/data/Users/" + otherId, {{"X-Operator-Key", testing::kTestOperatorKey}}).body, nullptr)
        << "no refused write reached the tree";
}

TEST_P(HttpApiTest, OperatorReadsEveryUser) {
    const auto a = SignUp("a@example.com");
    const std::string aId = a["user"]["id"];
    ASSERT_EQ(Put("/v1/data/Users/" + aId, R"({"name":"A"})", Auth(a["idToken"])).status, 200);
    auto all = Get("/v1/data/Users", {{"X-Operator-Key", testing::kTestOperatorKey}});
    ASSERT_EQ(all.status, 200);
    // The expected object is {"<id>": {"name": "A"}}: the users' nodes keyed by id, with nothing
    // but the one record written above.
    EXPECT_EQ(all.body, json({{aId, {{"name", "A"}}}}));
}

TEST_P(HttpApiTest, RepeatedFailedSignInsAreLimited) {
    SignUp("target@example.com");
    std::vector<int> statuses;
    for (int i = 0; i < 7; ++i) {
        statuses.push_back(
            Post("/v1/accounts/signin", R"({"email":"target@example.com","password":"guess-123"})").status);
    }
    // Attempts one to five get 401 for the wrong password; the sixth and seventh are turned away
    // with 429.
    EXPECT_EQ(statuses, (std::vector<int>{401, 401, 401, 401, 401, 429, 429}));
    // Goes past the Post helper to keep the raw httplib result, because the Retry-After header is
    // read from it below.
    const auto locked = server_->Client().Post(
        "/v1/accounts/signin", R"({"email":"target@example.com","password":"password1"})", "application/json");
    ASSERT_TRUE(locked);
    EXPECT_EQ(testing::ToReply(locked).code(), 100) << "even the right password, while locked";
    EXPECT_EQ(locked->get_header_value("Retry-After"), "900") << "the lock's 15 minutes, none of them gone";
}

TEST_P(HttpApiTest, LogLinesAreJsonAndHoldNoSecrets) {
    const auto created = SignUp("log@example.com");
    Get("/v1/accounts/me", Auth(created["idToken"]));
    Post("/v1/accounts/signin", R"({"email":"log@example.com","password":"password1"})");
    // A request's line is written just after its answer has been sent.
    auto lines = server_->LogLines();
    // Polls for up to 1000 rounds of 5 ms, so at least 5 seconds, and stops as soon as three lines
    // are there.
    for (int i = 0; i < 1000 && lines.size() < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        lines = server_->LogLines();
    }
    // One line for each request above: sign-up, profile read and sign-in.
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines) {
        const auto entry = json::parse(line);
        for (const char* field : {"time", "level", "method", "path", "status", "duration_ms"}) {
            EXPECT_TRUE(entry.contains(field)) << field << " in " << line;
        }
        // The password was sent in two of the bodies, the ID token in an Authorization header, and
        // the refresh token only appeared in an answer. None of them may show up in a line.
        for (const std::string& secret : {std::string("password1"), created["idToken"].get<std::string>(),
                                          created["refreshToken"].get<std::string>()}) {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

TEST_P(HttpApiTest, HealthAnswers) {
    auto reply = Get("/health");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body["status"], "ok");
}

// Parameterised tests run only once they are instantiated, so a new TEST_P of this fixture is
// covered by this line too.
LUDO_INSTANTIATE_FOR_BACKENDS(HttpApiTest);

// Outages answer with what a client needs to retry safely, and never with the storage's own words.
TEST(HttpErrors, OutagesSayWhetherAnythingChangedAndWhenToTryAgain) {
    using service::ErrorCode;
    struct Case {
        ErrorCode code;
        http::status status;
    };
    for (const auto& c : {Case{ErrorCode::Unavailable, http::status::service_unavailable},
                          Case{ErrorCode::OutcomeUnknown, http::status::gateway_timeout}}) {
        // The error carries a public message, a retry delay of 1 and an internal detail. The first
        // two must appear in the response, the detail must not.
        const auto res = ErrorResponse(service::Error{c.code, "public words", 1, "host db7.internal said no"});
        EXPECT_EQ(res.result(), c.status);
        EXPECT_EQ(res[http::field::retry_after], "1");
        const auto body = json::parse(res.body());
        EXPECT_EQ(body["error"]["code"], static_cast<int>(c.code));
        EXPECT_EQ(body["error"]["message"], "public words");
        EXPECT_EQ(res.body().find("db7"), std::string::npos);
    }
    EXPECT_EQ(service::ErrorName(ErrorCode::OutcomeUnknown), "OutcomeUnknown");
    // The remaining checks cover the mapping alone: 409 for a stale write and 422 for a reused
    // request key.
    EXPECT_EQ(HttpStatusFor(ErrorCode::StaleWrite), http::status::conflict);
    EXPECT_EQ(HttpStatusFor(ErrorCode::RequestKeyReused), http::status::unprocessable_entity);
}

}  // namespace
}  // namespace ludo::server
