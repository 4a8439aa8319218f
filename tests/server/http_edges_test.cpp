/*
 * Checks how the server treats malformed, oversized, slow and too many requests, mostly by writing
 * raw bytes to sockets, since an ordinary HTTP client would not send them. The fixture starts a
 * server with test settings, and a test that needs other limits calls StartServer again with its
 * own. Connections from different loopback addresses stand in for different peers, and
 * X-Forwarded-For names the clients behind a proxy. Holding connections open and waiting for their
 * answers puts the server in a known state before the connection under test arrives.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "raw_http.h"
#include "test_server.h"
#include "test_storage.h"

namespace ludo::server {
namespace {

using nlohmann::json;
using testing::RawConnection;

// The HTTP layer's own limits, met the way an attacker would meet them: none needs an account.
class HttpEdgesTest : public ::testing::Test {
protected:
    void SetUp() override { StartServer(testing::TestHttpSettings()); }

    // Also called from within tests, to replace the default server with one that has tighter
    // limits. Accounts and tokens should be made after that call, as the tests here do.
    void StartServer(const HttpSettings& http,
                     service::ServiceSettings settings = testing::TestServiceSettings()) {
        // Takes the old server down before the new one opens the same storage. With the assignment
        // alone, the new server would be built while the old one was still running.
        server_.reset();
        server_ = std::make_unique<testing::TestServer>(storage_.Open(), clock_, std::move(settings), http);
    }

    // A signed-up user's id and ID token.
    std::pair<std::string, std::string> SignUp(const std::string& email) {
        auto reply = server_->Client().Post("/v1/accounts/signup",
                                            json{{"email", email}, {"password", "password1"}}.dump(),
                                            "application/json");
        // A non-void function cannot use ASSERT, so a failed sign-up is recorded here without
        // ending the test.
        EXPECT_TRUE(reply && reply->status == 200);
        const auto body = json::parse(reply->body);
        return {body["user"]["id"], body["idToken"]};
    }

    // Gives a bool and not an assertion, so that each caller can state its own reason. The timeout
    // applies to connecting and to reading separately, and a server that does not answer in time
    // counts as false.
    bool HealthAnswers(int timeoutSeconds) {
        auto client = server_->Client();
        client.set_connection_timeout(timeoutSeconds, 0);
        client.set_read_timeout(timeoutSeconds, 0);
        auto reply = client.Get("/health");
        return reply && reply->status == 200;
    }

    // Declared first and so destroyed last, after the server that uses it. It is fixed to SQLite,
    // which lets one test open the database file directly.
    testing::TestStorage storage_{testing::Backend::Sqlite};
    service::ManualClock clock_;
    std::unique_ptr<testing::TestServer> server_;
};

// One raw request and the answer it must get. The status line is compared as a prefix, so the
// reason phrase after the number does not matter.
struct RawCase {
    std::string name;
    std::string request;  // "{user}" and "{token}" stand for a signed-up user's id and ID token
    std::string statusLine;
    int code;  // 0: a success
};

// Builds n distinct header lines, each ended by CRLF: Fields(2) gives X-Filler-0 and X-Filler-1.
// The caller adds the blank line that ends the head.
std::string Fields(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "X-Filler-" + std::to_string(i) + ": x\r\n";
    return out;
}

TEST_F(HttpEdgesTest, MalformedAndOversizedRequestsAreRefusedWithTheirCodes) {
    const auto [user, token] = SignUp("edges@example.com");
    // Left without the blank line that ends a head, so each case can add its own framing fields,
    // then the blank line and a body.
    const std::string put =
        "PUT /v1/data/Users/{user}/k HTTP/1.1\r\nHost: t\r\nAuthorization: Bearer {token}\r\n";
    // Chunk sizes are hexadecimal: 40000 is 262,144 bytes, and two such chunks make 524,288.
    const std::string bigChunk = std::string("40000\r\n") + std::string(0x40000, '1') + "\r\n";
    // The two big chunks are sent without a closing zero chunk, and the 600,000-byte length is
    // followed by only 1,000 bytes, so both refusals must come before the body is complete. Two
    // Content-Length values are refused even when they agree, whether as two fields or as the list
    // "2, 2". Fields(100) together with Host makes 101 fields, one more than the case's name
    // allows.
    const std::vector<RawCase> cases = {
        {"ChunkedWithinTheLimit", put + "Transfer-Encoding: chunked\r\n\r\n2\r\n42\r\n0\r\n\r\n",
         "HTTP/1.1 200", 0},
        {"CapitalisedChunkedPastTheLimit", put + "Transfer-Encoding: Chunked\r\n\r\n" + bigChunk + bigChunk,
         "HTTP/1.1 413", 105},
        {"ContentLengthPastTheLimit", put + "Content-Length: 600000\r\n\r\n" + std::string(1000, '1'),
         "HTTP/1.1 413", 105},
        {"CompressedBody", put + "Content-Encoding: br\r\nContent-Length: 2\r\n\r\n42", "HTTP/1.1 415", 113},
        {"ConflictingContentLengths", put + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n42",
         "HTTP/1.1 400", 106},
        {"RepeatedContentLength", put + "Content-Length: 2\r\nContent-Length: 2\r\n\r\n42", "HTTP/1.1 400",
         106},
        {"ListedContentLength", put + "Content-Length: 2, 2\r\n\r\n42", "HTTP/1.1 400", 106},
        {"LengthAndChunked",
         put + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n42\r\n0\r\n\r\n", "HTTP/1.1 400",
         106},
        {"HeadPast16KiB",
         "GET /health HTTP/1.1\r\nHost: t\r\nX-Big: " + std::string(17 * 1024, 'a') + "\r\n\r\n",
         "HTTP/1.1 431", 114},
        {"MoreThan100Fields", "GET /health HTTP/1.1\r\nHost: t\r\n" + Fields(100) + "\r\n", "HTTP/1.1 431",
         114},
        {"InvalidUtf8Segment",
         "GET /v1/data/Users/{user}/%FF%FE HTTP/1.1\r\nHost: t\r\nAuthorization: Bearer {token}\r\n\r\n",
         "HTTP/1.1 400", 111},
        {"BrokenPercentEscape",
         "GET /v1/data/Users/{user}/%G1 HTTP/1.1\r\nHost: t\r\nAuthorization: Bearer {token}\r\n\r\n",
         "HTTP/1.1 400", 104},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string request = c.request;
        // Repeats until no placeholder is left, and does nothing for requests that have none. The
        // 6 and 7 are the lengths of "{user}" and "{token}".
        for (std::size_t at; (at = request.find("{user}")) != std::string::npos;)
            request.replace(at, 6, user);
        for (std::size_t at; (at = request.find("{token}")) != std::string::npos;)
            request.replace(at, 7, token);
        const auto answer = testing::RawExchange(server_->port(), request);
        EXPECT_TRUE(answer.starts_with(c.statusLine)) << answer.substr(0, 300);
        // Code 0 marks a success, which has no error code to look for. The search text has no
        // space after the colon, so it relies on the server writing compact JSON.
        if (c.code) {
            EXPECT_NE(answer.find("\"code\":" + std::to_string(c.code)), std::string::npos)
                << answer.substr(0, 300);
        }
    }
    // ChunkedWithinTheLimit stored this value: its single chunk of size 2 holds the JSON number
    // 42, and the chunk framing must not end up in the stored value.
    auto stored = server_->Client().Get(("/v1/data/Users/" + user + "/k").c_str(),
                                        {{"Authorization", "Bearer " + token}});
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->body, "42") << "only the well-formed write landed";
}

TEST_F(HttpEdgesTest, SlowAndIdleConnectionsHoldUpNobody) {
    // The vectors hold all 128 connections until the test ends, so they are still open when the
    // health check runs.
    std::vector<std::unique_ptr<RawConnection>> slow, idle;
    for (int i = 0; i < 64; ++i) {
        // The slow and the idle group use an address each, so the cap per address sees 64
        // connections from either one and not 128 from one.
        slow.push_back(std::make_unique<RawConnection>(server_->port(), "127.0.0.2"));
        ASSERT_TRUE(slow.back()->Send("G"));  // one byte of a head that never ends
        idle.push_back(std::make_unique<RawConnection>(server_->port(), "127.0.0.3"));
        ASSERT_TRUE(idle.back()->Send("GET /health HTTP/1.1\r\nHost: t\r\n\r\n"));
        ASSERT_TRUE(idle.back()->ReadAnswer().starts_with("HTTP/1.1 200"));  // then kept alive, idle
    }
    // Well inside the request deadline (10 s): no worker is tied to any of the connections above.
    EXPECT_TRUE(HealthAnswers(5));
}

TEST_F(HttpEdgesTest, AWholeRequestHasOneDeadlineHoweverSlowlyItTrickles) {
    auto http = testing::TestHttpSettings();
    // The text below is 68 bytes, so at 100 ms a byte it would take nearly 7 seconds, far past
    // these 300 ms. It also lacks the final blank line, so the head is never complete and no
    // normal answer can end the exchange.
    http.requestDeadline = std::chrono::milliseconds(300);
    StartServer(http);
    RawConnection c(server_->port());
    ASSERT_TRUE(c.Send("G"));
    bool closed = false;
    // One byte every 100 ms keeps every single read short, but not the whole head.
    for (const char byte :
         std::string("ET /health HTTP/1.1\r\nHost: t\r\nX-Slow: 123456789012345678901234567890")) {
        // A failed send means the server has already closed the connection, and there is no point
        // in going on.
        if (!c.Send(std::string(1, byte))) {
            closed = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A send can still succeed locally just after the peer has closed, so if none failed, the
    // close is looked for on the reading side.
    EXPECT_TRUE(closed || c.ClosedByPeer(2));
}

// Each phase of a connection has its own deadline, whichever was set before it: an idle
// connection closes at the idle deadline even when a longer one came before, and the time an
// answer takes counts against none.
TEST_F(HttpEdgesTest, EachPhaseOfAConnectionKeepsItsOwnDeadline) {
    auto http = testing::TestHttpSettings();
    // Shorter than the idle deadline set below, so the two can be told apart: a connection that
    // closed after 200 ms of idling would be using the wrong one.
    http.requestDeadline = std::chrono::milliseconds(200);
    // Long enough that a test thread kept off its core between the answer and the next request
    // does not find the connection closed.
    http.keepAliveIdle = std::chrono::milliseconds(1500);
    auto settings = testing::TestServiceSettings();
    settings.passwordCost.opsLimit = 100;  // a sign-up's hash outlasts the request deadline
    StartServer(http, settings);

    RawConnection c(server_->port());
    const std::string body = json{{"email", "slow@example.com"}, {"password", "password1"}}.dump();
    const auto started = std::chrono::steady_clock::now();
    // Head and body go out together, so reading the request is quick and the time until the answer
    // is almost all the server's own work.
    ASSERT_TRUE(c.Send("POST /v1/accounts/signup HTTP/1.1\r\nHost: t\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n" + body));
    EXPECT_TRUE(c.ReadAnswer().starts_with("HTTP/1.1 200"));
    // Guards the test's premise. If the sign-up took less than the 200 ms request deadline, the
    // checks around it would pass without showing that answering time is left out.
    EXPECT_GT(std::chrono::steady_clock::now() - started, http.requestDeadline)
        << "the hash was too quick to show it";

    // A second request on the same connection: it fails if the deadline of the first was left
    // running while the hash was computed.
    ASSERT_TRUE(c.Send("GET /health HTTP/1.1\r\nHost: t\r\n\r\n"));
    EXPECT_TRUE(c.ReadAnswer().starts_with("HTTP/1.1 200")) << "still open after the long answer";
    // The bound only has to stay below the default idle deadline (30 s) that a lost setting would leave.
    EXPECT_TRUE(c.ClosedByPeer(10)) << "closed once idle past its idle deadline";
}

TEST_F(HttpEdgesTest, ConnectionsAreCappedPerAddress) {
    auto http = testing::TestHttpSettings();
    http.maxConnectionsPerAddress = 4;
    StartServer(http);
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<RawConnection>(server_->port(), "127.0.0.4"));
        ASSERT_TRUE(held.back()->Send("GET /health HTTP/1.1\r\nHost: t\r\n\r\n"));
        // Waiting for each answer makes sure the server has accepted and counted this connection
        // before the next one opens. All four stay open, so the address is exactly at its cap.
        ASSERT_TRUE(held.back()->ReadAnswer().starts_with("HTTP/1.1 200"));
    }
    RawConnection extra(server_->port(), "127.0.0.4");
    // The result is ignored on purpose: the server may have closed the connection before these
    // bytes are sent.
    extra.Send("GET /health HTTP/1.1\r\nHost: t\r\n\r\n");
    EXPECT_TRUE(extra.ClosedByPeer(5)) << "a fifth connection from the same address is closed unanswered";
    EXPECT_TRUE(HealthAnswers(5)) << "other addresses are still served";
}

// Behind a trusted proxy every client's connections arrive from the proxy's one address: they
// are counted by the address it forwards, so one client's long polls shut out nobody else.
TEST_F(HttpEdgesTest, BehindATrustedProxyEachClientHasItsOwnConnectionCap) {
    auto http = testing::TestHttpSettings();
    http.maxConnectionsPerAddress = 4;
    // X-Forwarded-For decides whom a connection is counted for only when the peer is listed here.
    http.trustedProxies = {"127.0.0.5"};
    StartServer(http);
    const auto [user, token] = SignUp("waiter@example.com");
    // A room for two with only its creator in it. The free seat matters, because the guest's join
    // is what later wakes the polls.
    auto created = server_->Client().Post("/v1/rooms", {{"Authorization", "Bearer " + token}},
                                          R"({"players": 2})", "application/json");
    ASSERT_TRUE(created && created->status == 201);
    const std::string code = json::parse(created->body)["code"];
    // Builds a GET as a proxy would pass it on, with the player's own address in X-Forwarded-For.
    const auto viaProxy = [](const std::string& path, const std::string& client, const std::string& bearer) {
        return "GET " + path + " HTTP/1.1\r\nHost: t\r\nAuthorization: Bearer " + bearer +
               "\r\nX-Forwarded-For: " + client + "\r\n\r\n";
    };
    const std::string waiter = "198.51.100.7";
    std::vector<std::unique_ptr<RawConnection>> polls;
    for (int i = 0; i < 4; ++i) {
        polls.push_back(std::make_unique<RawConnection>(server_->port(), "127.0.0.5"));
        // A long poll: there is no event after number 2 yet, so the server holds the request, for
        // up to the 25 it names, instead of answering.
        ASSERT_TRUE(polls.back()->Send(viaProxy("/v1/rooms/" + code + "/events?after=2&wait=25", waiter, token)));
    }
    // The loop below spins until all four polls are parked in the room service. Without it, the
    // later requests could arrive before the waiter's share is used up.
    auto& rooms = server_->service().rooms();
    while (rooms.waiting() < 4) std::this_thread::yield();

    // The fifth connection from the proxy's address, one more than the cap of 4, yet served
    // because it is forwarded for a different client.
    RawConnection other(server_->port(), "127.0.0.5");
    ASSERT_TRUE(other.Send(viaProxy("/health", "198.51.100.8", token)));
    EXPECT_TRUE(other.ReadAnswer().starts_with("HTTP/1.1 200")) << "another player behind the proxy is served";

    RawConnection fifth(server_->port(), "127.0.0.5");
    ASSERT_TRUE(fifth.Send(viaProxy("/health", waiter, token)));
    const auto refused = fifth.ReadAnswer();
    // Unlike a peer past its own cap, which is closed unanswered, this client gets a 429. Its
    // address is known only from the request's head, so the request has been read by then.
    EXPECT_TRUE(refused.starts_with("HTTP/1.1 429")) << refused.substr(0, 300);
    EXPECT_NE(refused.find("\"code\":100"), std::string::npos) << refused.substr(0, 300);
    EXPECT_NE(refused.find("Retry-After: "), std::string::npos) << refused.substr(0, 300);
    EXPECT_TRUE(fifth.ClosedByPeer(5));
    EXPECT_EQ(rooms.waiting(), 4u) << "the player's own polls go on";

    // An answered poll gives its share back at once, on the same connection or a new one.
    const auto [guest, guestToken] = SignUp("guest@example.com");
    // The join creates the event that all four polls are waiting for, so they are answered well
    // before their wait runs out.
    auto joined = server_->Client().Post(("/v1/rooms/" + code + "/join").c_str(),
                                         {{"Authorization", "Bearer " + guestToken}}, "", "application/json");
    ASSERT_TRUE(joined && joined->status == 200);
    for (auto& poll : polls) EXPECT_TRUE(poll->ReadAnswer().starts_with("HTTP/1.1 200"));
    // The four poll connections are still open here, but their requests are finished. The same
    // client is served again, so an idle connection does not use up its share.
    RawConnection again(server_->port(), "127.0.0.5");
    ASSERT_TRUE(again.Send(viaProxy("/health", waiter, token)));
    EXPECT_TRUE(again.ReadAnswer().starts_with("HTTP/1.1 200"));
}

TEST_F(HttpEdgesTest, ATrustedProxyHasAHigherCapOfItsOwn) {
    auto http = testing::TestHttpSettings();
    http.maxConnectionsPerAddress = 2;
    http.maxConnectionsPerProxy = 6;
    http.trustedProxies = {"127.0.0.5"};
    StartServer(http);
    const auto health = [](const std::string& client) {
        return "GET /health HTTP/1.1\r\nHost: t\r\nX-Forwarded-For: " + client + "\r\n\r\n";
    };
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 6; ++i) {
        held.push_back(std::make_unique<RawConnection>(server_->port(), "127.0.0.5"));
        // i % 2 spreads the six connections over two clients, three each. That is more than the
        // cap of 2, but each request is answered before the next one opens, so neither client has
        // more than one in progress.
        ASSERT_TRUE(held.back()->Send(health("198.51.100." + std::to_string(i % 2))));
        ASSERT_TRUE(held.back()->ReadAnswer().starts_with("HTTP/1.1 200")) << "connection " << i;
    }
    // Its forwarded client has no other connection, so only the proxy's total of 6 can be the
    // reason for the refusal.
    RawConnection seventh(server_->port(), "127.0.0.5");
    seventh.Send(health("198.51.100.9"));
    EXPECT_TRUE(seventh.ClosedByPeer(5)) << "past the proxy's own cap, closed unanswered";

    // This address is not in trustedProxies, so its connections count against the ordinary cap of
    // 2.
    std::vector<std::unique_ptr<RawConnection>> direct;
    for (int i = 0; i < 2; ++i) {
        direct.push_back(std::make_unique<RawConnection>(server_->port(), "127.0.0.6"));
        ASSERT_TRUE(direct.back()->Send(health("198.51.100.10")));
        EXPECT_TRUE(direct.back()->ReadAnswer().starts_with("HTTP/1.1 200"));
    }
    // Names a forwarded address not used before. If the server believed it, this connection would
    // count for a new client and be served.
    RawConnection third(server_->port(), "127.0.0.6");
    third.Send(health("198.51.100.11"));
    EXPECT_TRUE(third.ClosedByPeer(5)) << "an untrusted peer's forwarded address changes nothing";
}

TEST_F(HttpEdgesTest, SignUpsWaitForAHashWhileTheirMemoryFitsAndAreAnsweredBusyPastIt) {
    struct Case {
        std::size_t queueBytes;
        bool someBusy;
    };
    // One hash thread: with room for one to wait, sign-ups past it are refused; with room
    // for all of them, a burst many times the threads is hashed in turn and none refused.
    for (const auto& c : std::vector<Case>{{0, true}, {1, true}, {1 << 20, false}}) {
        auto http = testing::TestHttpSettings();
        // A single thread makes the hashes run one after another, so how many sign-ups have to
        // wait depends only on the burst and the queue.
        http.hashThreads = 1;
        http.hashQueueBytes = c.queueBytes;
        auto settings = testing::TestServiceSettings();
        settings.passwordCost.opsLimit = 20;  // each hash takes long enough for the queue to fill
        // All twelve sign-ups come from one address. The raised limit keeps the rate limiter from
        // refusing some of them with a 429, which would count as a failure below.
        settings.limits.signUpsPerAddress.maxEvents = 100;
        StartServer(http, settings);
        std::vector<std::future<std::string>> answers;
        for (int i = 0; i < 12; ++i) {
            // launch::async gives each sign-up a thread of its own, so they overlap. Deferred
            // tasks would run one by one inside get() and never fill the queue. Capturing c by
            // reference is fine because every future is collected before this round of the loop
            // ends.
            answers.push_back(std::async(std::launch::async, [this, i, &c] {
                // The address holds both the index and the queue size, so it is not repeated in a
                // later round, which runs on the same storage.
                const std::string body = json{
                    {"email", "busy" + std::to_string(i) + "-" + std::to_string(c.queueBytes) + "@example.com"},
                    {"password",
                     "password1"}}.dump();
                testing::RawConnection connection(server_->port());
                connection.Send("POST /v1/accounts/signup HTTP/1.1\r\nHost: t\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body);
                // The last of a burst hashed in turn waits for all the others, however busy the machine.
                return connection.ReadAnswer(300);
            }));
        }
        int busy = 0, created = 0;
        for (auto& a : answers) {
            const auto answer = a.get();
            if (answer.starts_with("HTTP/1.1 503")) {
                ++busy;
                EXPECT_NE(answer.find("Retry-After: 1"), std::string::npos) << answer;
                EXPECT_NE(answer.find("\"code\":109"), std::string::npos) << answer;
            }
            if (answer.starts_with("HTTP/1.1 200")) ++created;
            // Any other answer is neither busy nor created, so it is reported in full here and
            // also breaks the sum of 12 below.
            if (!answer.starts_with("HTTP/1.1 200") && !answer.starts_with("HTTP/1.1 503")) ADD_FAILURE() << answer;
        }
        EXPECT_EQ(busy > 0, c.someBusy) << c.queueBytes << " bytes: " << busy << " busy, " << created << " created";
        // Holds with an empty queue too: a sign-up that finds the hash thread free does not have
        // to wait for room.
        EXPECT_GT(created, 0);
        EXPECT_EQ(busy + created, 12);
    }
}

TEST_F(HttpEdgesTest, AStoragesOwnWordsReachOnlyTheLogUnderTheRequestsId) {
    // Signed up while the storage still works, so the later request has a valid token and fails
    // only at the missing table.
    const auto [user, token] = SignUp("broken@example.com");
    // Break the storage under the server's feet: its error names the table.
    sqlite3* db = nullptr;
    // Opens the server's database a second time. substr(7) drops the first seven characters of the
    // location, and what remains is the path given to SQLite.
    ASSERT_EQ(sqlite3_open(storage_.location().substr(7).c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE nodes", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    auto reply =
        server_->Client().Get(("/v1/data/Users/" + user).c_str(), {{"Authorization", "Bearer " + token}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 500);
    // Neither the table's name nor the word "sqlite" may appear in the body the client gets.
    EXPECT_EQ(reply->body.find("nodes"), std::string::npos) << reply->body;
    EXPECT_EQ(reply->body.find("sqlite"), std::string::npos) << reply->body;
    const auto requestId = reply->get_header_value("X-Request-Id");
    // Has to hold before the log is searched: lines without a request_id read as an empty string
    // there and would match an empty id.
    ASSERT_FALSE(requestId.empty());
    EXPECT_NE(reply->body.find(requestId), std::string::npos) << "the client can quote the id";
    bool logged = false;
    for (const auto& line : server_->LogLines()) {
        const auto entry = json::parse(line);
        // Both conditions must hold for the same line, so the detail can be found by the id the
        // client was given.
        if (entry.value("request_id", "") == requestId &&
            entry.value("message", "").find("nodes") != std::string::npos) {
            logged = true;
        }
    }
    EXPECT_TRUE(logged) << "the storage's words are in the log, under the request's id";
}

}  // namespace
}  // namespace ludo::server
