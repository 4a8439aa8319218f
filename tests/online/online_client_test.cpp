/*
 * Runs one set of client tests twice, once against the embedded service and once over HTTP against
 * a server started by the fixture, so both must give the same results and error codes. Completions
 * are posted to a queue that the test thread pumps, which is why calls go through Wait or Write
 * before their outcome is read. The HTTP-only tests add expired tokens, an unreachable server and
 * replies in the wrong shape. The last tests work without the fixture and cover what happens to
 * queued reads and writes when the client or its worker shuts down.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "main_thread_queue.h"
#include "support/silent_server.h"
#include "platform/online_client/make_online_client.h"
#include "platform/online_client/serial_worker.h"
#include "platform/online_client/session_file.h"
#include "test_server.h"
#include "test_storage.h"

namespace online_client {
namespace {

using nlohmann::json;

enum class Kind { Embedded, Http };
void PrintTo(Kind kind, std::ostream* os) { *os << (kind == Kind::Embedded ? "Embedded" : "Http"); }

class OnlineClientTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        // The server has to exist before NewClient asks for its URL. In the embedded runs it stays
        // null and is not touched.
        if (GetParam() == Kind::Http) {
            server_ = std::make_unique<ludo::testing::TestServer>(serverStorage_.Open(), serverClock_);
        }
        client_ = NewClient();
    }

    // Every client made here uses the same data directory, so a later one finds the session file
    // that an earlier one left.
    std::unique_ptr<OnlineClient> NewClient() {
        ClientSettings settings;
        settings.databaseUrl = GetParam() == Kind::Embedded ? "embedded" : server_->url();
        settings.dataDirectory = dataDir_.path() / "data";
        settings.dispatch = queue_.Dispatcher();
        settings.log = [this](LogLevel level, const std::string& line) { logged_.emplace_back(level, line); };
        settings.operatorKey = ludo::testing::kTestOperatorKey;
        return MakeOnlineClient(settings);
    }

    // A copy: the caller's PendingPtr is often a temporary.
    template <class T>
    Pending<T> Wait(const PendingPtr<T>& pending) {
        EXPECT_TRUE(queue_.PumpUntil([&] { return pending->ended(); })) << "the operation never ended";
        return *pending;
    }

    UserProfile RegisterUser(const std::string& email) {
        const auto& created = Wait(client_->CreateAccount(email, "password1"));
        EXPECT_TRUE(created.completed()) << created.errorMessage();
        return created.completed() ? created.result() : UserProfile{};
    }

    // The result lives in lastWrite_ and the next Write overwrites it, so a returned reference
    // must be read before writing again.
    const Pending<Done>& Write(const PathSegments& path, const std::string& text) {
        // The callback owns a share of this slot, so a completion that arrives after a timeout
        // still has somewhere valid to write.
        auto ended = std::make_shared<std::optional<Pending<Done>>>();
        const auto answered =
            client_->SetRawJson(path, text, [ended](const Pending<Done>& p) { *ended = p; });
        EXPECT_TRUE(queue_.PumpUntil([&] { return ended->has_value(); }));
        // After a timeout the slot is empty and a default, unfinished operation is returned, which
        // makes the caller's checks fail in the ordinary way.
        lastWrite_ = ended->value_or(Pending<Done>{});
        EXPECT_TRUE(answered->ended()) << "the answered operation ends with the callback";
        EXPECT_EQ(answered->errorCode(), lastWrite_.errorCode());
        return lastWrite_;
    }

    std::filesystem::path sessionPath() const { return dataDir_.path() / "data" / "session.json"; }

    // The order matters at teardown: the client is destroyed before the log, the queue and the
    // server it uses, and the server before the clock and storage it was given.
    ludo::testing::TempDir dataDir_;
    ludo::testing::TestStorage serverStorage_{ludo::testing::Backend::Sqlite};
    ludo::service::ManualClock serverClock_;
    std::unique_ptr<ludo::testing::TestServer> server_;
    ludo::testing::MainThreadQueue queue_;
    std::vector<std::pair<LogLevel, std::string>> logged_;
    std::unique_ptr<OnlineClient> client_;
    Pending<Done> lastWrite_;
};

TEST_P(OnlineClientTest, CompletionsRunOnTheThreadThatPumpsTheQueue) {
    auto check = client_->CheckDependencies();
    // This gives the background work time to finish, so that a check still unfinished afterwards
    // shows that it waits for the pump.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(check->ended()) << "nothing ends before the main thread runs the completion";
    std::thread::id ranOn;
    // Attaching the handler this late loses nothing, because the operation cannot end until the
    // queue is pumped below.
    check->OnEnded([&](const Pending<int>&) { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(Wait(check).result(), 0);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_P(OnlineClientTest, RegisterNameStoreAndReadBack) {
    const auto user = RegisterUser("player@example.com");
    EXPECT_EQ(user.email, "player@example.com");
    EXPECT_EQ(client_->CurrentUser(), user);

    // Quotes and backslashes have to survive being escaped and unescaped on the way to the service
    // and back.
    const std::string name = "Q\"uote \\ back\\slash";
    ASSERT_TRUE(Wait(client_->UpdateDisplayName(user, name)).completed());
    EXPECT_EQ(client_->CurrentUser()->displayName, name);

    const std::string record = json{{"name", name}, {"email", user.email}, {"userid", user.id}}.dump();
    ASSERT_TRUE(Write({"Users", user.id}, record).completed()) << lastWrite_.errorMessage();
    const auto& read = Wait(client_->GetValue({"Users", user.id}));
    ASSERT_TRUE(read.completed()) << read.errorMessage();
    // Comparing parsed values leaves key order and spacing free to differ between what was written
    // and what is read.
    EXPECT_EQ(json::parse(read.result()), json::parse(record));
    EXPECT_EQ(json::parse(Wait(client_->GetValue({"Users", user.id, "name"})).result()), name);
    // A node that does not exist reads as a successful "null" and not as an error.
    EXPECT_EQ(Wait(client_->GetValue({"Users", user.id, "withdraw"})).result(), "null");
}

struct FailureCase {
    std::string email;
    std::string password;
    bool creating;
    int code;
};

TEST_P(OnlineClientTest, FailuresCarryTheServiceErrorCode) {
    RegisterUser("taken@example.com");
    // The order of the checks shows in the codes. An empty email gives 37 and not the 11 of a
    // malformed one, and an empty password gives 38 and not the 23 of a short one. The cases with
    // 8 and 12 depend on the account registered just above.
    const std::vector<FailureCase> cases = {
        {"", "password1", true, 37},
        {"x@example.com", "", true, 38},
        {"bad", "password1", true, 11},
        {"x@example.com", "short", true, 23},
        {"taken@example.com", "password1", true, 8},
        {"", "password1", false, 37},
        {"taken@example.com", "", false, 38},
        {"bad", "password1", false, 11},
        {"ghost@example.com", "password1", false, 14},
        {"taken@example.com", "password2", false, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.email + " / " + c.password + (c.creating ? " create" : " sign in"));
        const auto& result = Wait(c.creating ? client_->CreateAccount(c.email, c.password)
                                             : client_->SignIn(c.email, c.password));
        EXPECT_TRUE(result.failed());
        EXPECT_EQ(result.errorCode(), c.code) << result.errorMessage();
    }
    // The registration left this user signed in, and ten failed calls later the same user must
    // still be current.
    EXPECT_EQ(client_->CurrentUser()->email, "taken@example.com") << "failures leave the session alone";
}

TEST_P(OnlineClientTest, TheSignedInUserIsRememberedAcrossClients) {
    const auto user = RegisterUser("remember@example.com");
    ASSERT_TRUE(Wait(client_->UpdateDisplayName(user, "Remembered")).completed());
    // The first client is gone before the second one opens the same directory, as when the game is
    // restarted.
    client_.reset();

    client_ = NewClient();
    ASSERT_TRUE(client_->CurrentUser().has_value());
    EXPECT_EQ(client_->CurrentUser()->id, user.id);
    EXPECT_EQ(client_->CurrentUser()->displayName, "Remembered");
    // The new client has no ID token yet; it gets one from the remembered refresh token.
    ASSERT_TRUE(Write({"Users", user.id}, R"({"name":"again"})").completed()) << lastWrite_.errorMessage();
    // Values come back as JSON text, so a string keeps its quotes.
    EXPECT_EQ(Wait(client_->GetValue({"Users", user.id, "name"})).result(), "\"again\"");
}

TEST_P(OnlineClientTest, TheSessionFileIsTheOwnersOnlyAndHoldsNoPassword) {
    RegisterUser("private@example.com");
    struct stat info {};
    ASSERT_EQ(stat(sessionPath().c_str(), &info), 0);
    // The mask removes the file type from the mode and leaves the permission bits; 0600 lets the
    // owner read and write and gives others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0600);
    std::ifstream in(sessionPath());
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str().find("password1"), std::string::npos);
    // No half-written temporary copy may stay behind, since it would hold the same session data.
    EXPECT_FALSE(std::filesystem::exists(sessionPath().string() + ".tmp"));
}

TEST_P(OnlineClientTest, ADamagedSessionFileMeansSignedOutAndIsLogged) {
    RegisterUser("damaged@example.com");
    // The running client is closed first, so that it cannot write the session file again over the
    // damage.
    client_.reset();
    // The four kinds are JSON that breaks off, valid JSON that is not an object, a field of the
    // wrong type, and raw bytes. The last one needs its explicit length of 3, because its first
    // byte would otherwise end the string at once.
    for (const std::string& damage :
         std::vector<std::string>{"{\"refreshToken\":", "[]", "{\"userId\":5}", std::string("\0\1\2", 3)}) {
        SCOPED_TRACE(damage);
        // The temporary stream closes at the end of this statement, so the damage is on disk
        // before the next client reads it.
        std::ofstream(sessionPath(), std::ios::trunc) << damage;
        // Lines from the previous round would spoil the check for exactly one message.
        logged_.clear();
        client_ = NewClient();
        EXPECT_FALSE(client_->CurrentUser().has_value());
        ASSERT_EQ(logged_.size(), 1u);
        EXPECT_EQ(logged_[0].first, LogLevel::Error);
        EXPECT_NE(logged_[0].second.find("damaged"), std::string::npos);
    }
    const auto& signedIn = Wait(client_->SignIn("damaged@example.com", "password1"));
    EXPECT_TRUE(signedIn.completed()) << "a damaged file is simply replaced by the next sign-in";
}

TEST_P(OnlineClientTest, SignOutForgetsTheUserAndRevokesTheSession) {
    const auto user = RegisterUser("leaving@example.com");
    // The file is read before signing out, because signing out removes it and its content is
    // needed again below.
    std::ifstream in(sessionPath());
    std::stringstream remembered;
    remembered << in.rdbuf();
    client_->SignOut();
    EXPECT_FALSE(client_->CurrentUser().has_value());
    EXPECT_EQ(Wait(client_->GetValue({"Users", user.id})).errorCode(), 110);
    client_.reset();
    EXPECT_FALSE(std::filesystem::exists(sessionPath()));

    // Putting the old file back does not bring the session back: its refresh token was revoked.
    std::ofstream(sessionPath()) << remembered.str();
    client_ = NewClient();
    // This read comes before the user is checked on purpose. A session file in good form gives a
    // new client a current user at the start, and it is the refused renewal that takes the user
    // away again.
    EXPECT_EQ(Wait(client_->GetValue({"Users", user.id})).errorCode(), 110);
    EXPECT_FALSE(client_->CurrentUser().has_value());
}

TEST_P(OnlineClientTest, OtherUsersNodesAndBadPathsAreRefused) {
    const auto other = RegisterUser("other@example.com");
    ASSERT_TRUE(Write({"Users", other.id}, R"({"name":"o"})").completed());
    // Registering a second account also makes it the current user, so from here on the first
    // user's nodes belong to someone else.
    const auto me = RegisterUser("me@example.com");
    EXPECT_EQ(Write({"Users", other.id}, R"({"name":"x"})").errorCode(), 102);
    EXPECT_EQ(Wait(client_->GetValue({"Users", other.id})).errorCode(), 102);
    // Reading the parent is refused as well, since it would reveal the other users' nodes below
    // it.
    EXPECT_EQ(Wait(client_->GetValue({"Users"})).errorCode(), 102);
    // A slash or a dot inside one segment is refused with 104, even below the user's own node.
    EXPECT_EQ(Write({"Users", me.id, "a/b"}, "1").errorCode(), 104);
    EXPECT_EQ(Write({"Users", me.id, "a.b"}, "1").errorCode(), 104);
    EXPECT_EQ(Write({"Users", me.id}, "{not json").errorCode(), 103);
    // The operator's read covers all users and shows that the refused writes left no trace: the
    // first user's name is still "o", and the second user has no node.
    const auto& all = Wait(client_->OperatorRead({"Users"}));
    ASSERT_TRUE(all.completed()) << all.errorMessage();
    EXPECT_EQ(json::parse(all.result()), json({{other.id, {{"name", "o"}}}}));
}

INSTANTIATE_TEST_SUITE_P(Clients, OnlineClientTest, ::testing::Values(Kind::Embedded, Kind::Http),
                         [](const auto& info) { return info.param == Kind::Embedded ? "Embedded" : "Http"; });

// A type of its own lets these tests be instantiated for HTTP alone while they keep the whole
// fixture.
class HttpOnlineClientTest : public OnlineClientTest {};

TEST_P(HttpOnlineClientTest, AnExpiredIdTokenIsRenewedWithoutTheGameNoticing) {
    const auto user = RegisterUser("renew@example.com");
    // The server's clock moves two hours ahead without any real waiting. The client is not told,
    // so it learns from the server that its token no longer holds.
    serverClock_.Advance(2 * 3600);
    const auto& write1 = Write({"Users", user.id}, R"({"name":"later"})");
    EXPECT_TRUE(write1.completed()) << write1.errorMessage();
}

TEST_P(HttpOnlineClientTest, AnUnreachableServerIsReportedAsUnavailable) {
    // The client took the URL when it was made, so it goes on trying the port that has just
    // closed.
    server_.reset();  // nothing listens on the port any more
    const auto& check = Wait(client_->CheckDependencies());
    EXPECT_EQ(check.errorCode(), 1) << "the kind of unavailability";
    EXPECT_NE(check.errorMessage().find("the server cannot be reached"), std::string::npos) << "and why";
    EXPECT_EQ(Wait(client_->SignIn("a@example.com", "password1")).errorCode(), 109);
}

// A server that answers every request with the same reply: a proxy, another service, a broken one.
class HostileServer {
public:
    HostileServer(int status, std::string body) {
        // The server has no routes, so every request counts as not found and lands in this
        // handler, which replaces the status and body with the fixed reply.
        server_.set_error_handler([status, body](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HostileServer() {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

TEST_P(HttpOnlineClientTest, RepliesThatAreNotTheServicesBecomeFailedOperations) {
    const std::string user = R"("user":{"id":"u1","email":"a@b.co","displayName":"Ann"})";
    // The replies fail in different ways: error statuses with unexpected bodies, then status 200
    // with unusable content. The large expiresIn is the highest signed 64-bit value, so adding it
    // to the current time would overflow; "soon" is not a number; the last reply has a list as its
    // id and no tokens.
    const struct {
        int status;
        std::string body;
    } replies[] = {
        {404, R"({"error":{"code":"NOT_FOUND"}})"},
        {502, "<html>Bad gateway</html>"},
        {200, "{" + user + R"(,"idToken":"i","refreshToken":"r","expiresIn":9223372036854775807})"},
        {200, "{" + user + R"(,"idToken":"i","refreshToken":"r","expiresIn":"soon"})"},
        {200, R"({"user":{"id":["u1"]}})"},
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.body);
        HostileServer hostile(reply.status, reply.body);
        ClientSettings settings;
        settings.databaseUrl = hostile.url();
        // All rounds share this directory, so the missing user below also shows that no earlier
        // reply was saved as a session.
        settings.dataDirectory = dataDir_.path() / "hostile";
        settings.dispatch = queue_.Dispatcher();
        auto client = MakeOnlineClient(settings);
        // The outcome differs between replies and does not matter here; what counts is that the
        // check ends at all.
        Wait(client->CheckDependencies());
        const auto& signedIn = Wait(client->SignIn("a@b.co", "password1"));
        EXPECT_TRUE(signedIn.failed());
        EXPECT_EQ(signedIn.errorCode(), 109) << signedIn.errorMessage();
        EXPECT_FALSE(client->CurrentUser());
    }
}

INSTANTIATE_TEST_SUITE_P(Clients, HttpOnlineClientTest, ::testing::Values(Kind::Http),
                         [](const auto&) { return "Http"; });

TEST_P(OnlineClientTest, TextThatIsNotUtf8FailsOrSucceedsButNeverEscapesTheWorker) {
    // The byte FF cannot occur in UTF-8. The services may refuse or accept such an address, but a
    // refusal has to carry a message, and in that case there is no account to go on with.
    const auto& created = Wait(client_->CreateAccount("\xFF@example.com", "password1"));
    if (created.failed()) {
        EXPECT_FALSE(created.errorMessage().empty());
        return;
    }
    const std::string record =
        json{{"name", "x"}, {"email", "x@example.com"}, {"userid", created.result().id}}.dump();
    EXPECT_TRUE(Write({"Users", created.result().id}, record).completed()) << lastWrite_.errorMessage();
    // C3 opens a two-byte character whose second byte is missing. Either outcome will do as long
    // as the operation ends.
    EXPECT_TRUE(Wait(client_->UpdateDisplayName(created.result(), "bad \xC3")).ended());
}

TEST(OnlineClientSettings, AnUnknownDatabaseUrlIsRefusedClearly) {
    ludo::testing::TempDir dir;
    ClientSettings settings;
    settings.databaseUrl = "ftp://example.com";
    settings.dataDirectory = dir.path();
    // Completions would be dropped here, which does no harm because the URL is refused while the
    // client is being made.
    settings.dispatch = [](std::function<void()>) {};
    EXPECT_THROW(MakeOnlineClient(settings), std::invalid_argument);
}

}  // namespace
}  // namespace online_client

namespace online_client {
namespace {

TEST(OnlineClientQuit, AgainstAServerThatNeverAnswersQueuedReadsAreDroppedAndUnwrittenWritesLogged) {
    testing_support::SilentServer silent;
    ludo::testing::TempDir dir;
    ludo::testing::MainThreadQueue queue;
    // Someone signed in on an earlier run: every write first renews the ID token.
    SessionFile(dir.path() / "session.json").Save({{"u1", "Ann", "a@b.co"}, "refresh-token", silent.url()});
    std::vector<std::string> logged;
    ClientSettings settings;
    settings.databaseUrl = silent.url();
    settings.dataDirectory = dir.path();
    settings.dispatch = queue.Dispatcher();
    settings.log = [&logged](LogLevel, const std::string& line) { logged.push_back(line); };
    auto client = MakeOnlineClient(settings);
    client->CheckDependencies();
    // These reads, like the check before them, may be dropped without a log line; the exact
    // comparison at the end would fail if one were reported.
    for (int i = 0; i < 3; ++i) client->GetValue({"Users", "u1"});
    client->SetRawJson({"Users", "u1"}, R"({"name":"Ann"})");
    client->SetRawJson({"Users", "u1", "withdraw"}, R"({"amount":"10000"})");
    const auto started = std::chrono::steady_clock::now();
    // Destroying the client is the quit itself. It returns once the remaining work has been given
    // up, so the time around it is the time a player would wait.
    client.reset();
    const auto took = std::chrono::steady_clock::now() - started;
    // Each request would wait 15 s for its answer; quitting takes the grace and no more.
    EXPECT_LT(took, std::chrono::seconds(5));
    // The first write may be under way when the quit comes, or still queued.
    for (auto& line : logged) {
        // The suffix is 12 characters long with its leading space. Removing it makes both timings
        // of the quit produce the same text.
        if (line.ends_with(" (cut short)")) line.resize(line.size() - 12);
    }
    // The order counts too: lost writes are reported in the order they were made.
    EXPECT_EQ(logged,
              (std::vector<std::string>{"Not written before quitting: the value at Users/u1",
                                        "Not written before quitting: the value at Users/u1/withdraw"}));
}

TEST(SerialWorker, AShutdownLetsTheWritesFinishWithinTheGraceAndDropsTheReads) {
    // The list and the mutex are declared before the worker, so they are still there while its
    // thread may be running jobs.
    std::vector<std::string> ran;
    std::mutex mutex;
    SerialWorker worker;
    auto job = [&](std::string name) {
        // The name is copied because the parameter is gone by the time the job runs; the list and
        // the mutex belong to the test and can be held by reference.
        return [&, name] {
            std::lock_guard lock(mutex);
            ran.push_back(name);
        };
    };
    // Holds the thread until the shutdown has begun, so the two below are still queued then.
    worker.Post([&worker] {
        while (!worker.Stopping()) std::this_thread::yield();
    });
    worker.Post(job("read"), SerialWorker::Kind::Read);
    worker.Post(job("write"), SerialWorker::Kind::Write, "w");
    // The result lists the writes that did not get done, so an empty one means the write ran. The
    // long grace keeps a slow machine from failing the test and costs no time when the work ends
    // early.
    EXPECT_TRUE(worker.Shutdown(std::chrono::seconds(30), [] {}).empty());
    // The read was queued ahead of the write, so its absence shows that it was dropped and not
    // merely overtaken.
    EXPECT_EQ(ran, std::vector<std::string>{"write"});
}

}  // namespace
}  // namespace online_client
