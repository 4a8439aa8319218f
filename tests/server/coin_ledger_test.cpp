/*
 * Tests the coin ledger at three levels: through the service's own calls, over HTTP and through
 * the operator's command line. Coins come in by ad sessions, signed callbacks or grants; a
 * withdrawal request holds them until it is paid or refused. The HTTP and command fixtures derive
 * from the first one and take over its accounts, clock and helpers. The suites run for the storage
 * backends, and the tests move time forward by hand, so waiting periods cost nothing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sodium.h>

#include "backend_fixture.h"
#include "server/core/crypto.h"
#include "payout/payout_address.h"
#include "server/payouts/payouts.h"
#include "run_command.h"
#include "server/core/service.h"
#include "support/payout_address_cases.h"
#include "test_server.h"

namespace ludo::server {
namespace {

using nlohmann::json;
using service::ErrorCode;
using service::Principal;

// Sets up a service with the ledger switched on and the accounts u1 and u2. Most helpers report a
// failure without ending the test and then return an empty value.
class CoinLedgerTest : public testing::BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // A skip in the base class only ends that function, so each SetUp in the chain has to ask
        // again before it opens the storage.
        if (IsSkipped()) return;
        // This comes before the accounts, as storage() belongs to the service made here. The 20
        // credits an hour leave room for the 16 of the parallel test.
        Start(20);
        for (const char* id : {"u1", "u2"}) {
            ASSERT_TRUE(storage().InsertAccount({id, std::string(id) + "@example.com", "", "h", 0}).ok());
        }
    }

    // Can be called again to change the hourly limit. The new service is built before the old one
    // is destroyed, so the storage is open twice for a moment, and references taken from storage()
    // or coins() earlier no longer hold.
    void Start(std::int64_t creditsPerHour) {
        auto settings = testing::TestServiceSettings();
        settings.coins.ledger = true;
        settings.coins.adCreditsPerHour = creditsPerHour;
        service_ = std::make_unique<service::Service>(OpenStorage(), clock_, settings);
    }

    service::Storage& storage() { return service_->storage(); }
    service::CoinLedger& coins() { return service_->coins(); }

    std::string Open(const std::string& user) {
        auto session = coins().OpenAdSession(Principal::User(user), "rewardedVideo");
        // ASSERT cannot be used in a function that returns a value, so a failure is noted here and
        // the caller goes on with an empty id.
        EXPECT_TRUE(session.ok()) << session.error().message;
        return session.ok() ? session.value() : std::string();
    }

    // The error code of a finish, 0 when it credited.
    int Finish(const std::string& user, const std::string& session) {
        auto done = coins().FinishAdSession(Principal::User(user), session);
        return done.ok() ? 0 : static_cast<int>(done.error().code);
    }

    // Reads the storage directly, so it also sees what another service or process has written
    // there.
    service::CoinBalance Balance(const std::string& user) {
        auto balance = storage().ReadCoinBalance(user);
        EXPECT_TRUE(balance.ok());
        return balance.ok() ? balance.value() : service::CoinBalance{};
    }

    void Grant(const std::string& user, std::int64_t coins) {
        // The parameter hides the member function coins(), hence this->.
        auto granted = this->coins().Grant(user, coins, "test");
        ASSERT_TRUE(granted.ok()) << granted.error().message;
    }

    // Writes the request as a player does, at the player's own path in the tree. The submit id
    // marks a retry: a second request under the same id is not a new one, so a test that wants two
    // must pass two ids.
    service::Status Request(const std::string& user, const json& request, const std::string& submitId = "s1") {
        return service_->tree().Set(Principal::User(user), {"Users", user, "withdraw"}, request.dump(), submitId);
    }

    // Reads with operator access and gives a JSON null when no request is there.
    json Stored(const std::string& user) {
        auto value = service_->tree().Get(Principal::OperatorAccess(), {"Users", user, "withdraw"});
        EXPECT_TRUE(value.ok());
        return value.ok() ? value.value() : json();
    }

    // The coins are text on purpose: the server refuses the same amount sent as a number.
    static json Withdrawal(const std::string& coin, const std::string& number = "01712345678") {
        return {{"number", number}, {"coin", coin}};
    }

    // One code stands for all the refusals of a finish tested here: too early, unknown, another
    // account's, already used or over the cap. The messages of the expectations tell them apart.
    static constexpr int kNotCredited = static_cast<int>(ErrorCode::AdNotCredited);
    service::ManualClock clock_;
    std::unique_ptr<service::Service> service_;
};

TEST_P(CoinLedgerTest, AVideoEarnsOnlyForItsOwnOpenSessionAVideosLengthAfterItsStart) {
    const auto early = Open("u1");
    // One millisecond short of the 15 seconds a video takes.
    clock_.AdvanceMillis(14'999);
    EXPECT_EQ(Finish("u1", early), kNotCredited) << "too early";
    // 15.999 seconds have passed by now, so time is no longer the reason: the early try used the
    // session up.
    clock_.Advance(1);
    EXPECT_EQ(Finish("u1", early), kNotCredited) << "a session finished too early stays finished";

    const auto watched = Open("u1");
    const auto theirs = Open("u2");
    clock_.Advance(15);
    // This try must come before u2's own finish below, which shows that it left the session open.
    EXPECT_EQ(Finish("u1", theirs), kNotCredited) << "another account's session";
    EXPECT_EQ(Finish("u1", "0123456789abcdef0123456789abcdef"), kNotCredited) << "unknown";
    EXPECT_EQ(Finish("u1", "../../x"), kNotCredited) << "not even an id";
    EXPECT_EQ(Balance("u1").confirmed(), 0);

    EXPECT_EQ(Finish("u1", watched), 0);
    EXPECT_EQ(Finish("u1", watched), kNotCredited) << "twice";
    EXPECT_EQ(Finish("u2", theirs), 0) << "the other account's try did not use it up";
    EXPECT_EQ(Balance("u1").confirmed(), 10);
    EXPECT_EQ(Balance("u2").confirmed(), 10);
    EXPECT_FALSE(coins().OpenAdSession(Principal::OperatorAccess(), "rewardedVideo").ok());
    EXPECT_EQ(coins().OpenAdSession(Principal::User("u1"), "").error().code, ErrorCode::InvalidArgument);
}

TEST_P(CoinLedgerTest, NoMoreVideosAreCreditedInAnHourThanTheLimit) {
    Start(3);
    std::vector<std::string> sessions;
    // All five sessions are open at once, which is allowed: the cap counts credits and not
    // openings.
    for (int i = 0; i < 5; ++i) sessions.push_back(Open("u1"));
    clock_.Advance(15);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Finish("u1", sessions[i]), 0) << i;
    EXPECT_EQ(Finish("u1", sessions[3]), kNotCredited) << "over the hourly cap";
    EXPECT_EQ(Balance("u1").confirmed(), 30);
    // The last session is now 3615 seconds old and still earns, so a session outlives the hour
    // over which credits are counted. The total becomes 3 * 10 + 10 = 40.
    clock_.Advance(60 * 60);
    EXPECT_EQ(Finish("u1", sessions[4]), 0) << "an hour later the oldest credits no longer count";
    EXPECT_EQ(Balance("u1").confirmed(), 40);
}

TEST_P(CoinLedgerTest, ARequestBeyondTheBalanceIsRefusedAndNothingIsStored) {
    // As a player who wrote 12345 into the preferences file, with 10000 coins really earned.
    Grant("u1", 10000);
    const auto refused = Request("u1", Withdrawal("12345"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, ErrorCode::CoinsNotConfirmed);
    EXPECT_EQ(refused.error().message, "The server has confirmed 10000 of your coins");
    // The number is read back out of the message, so its wording and ConfirmedCoinsIn have to
    // change together.
    EXPECT_EQ(service::ConfirmedCoinsIn(refused.error().message), 10000);
    EXPECT_TRUE(Stored("u1").is_null());
    EXPECT_EQ(Balance("u1").held, 0);
    auto waiting = WaitingPayouts(storage());
    ASSERT_TRUE(waiting.ok());
    EXPECT_TRUE(waiting->empty());
}

TEST_P(CoinLedgerTest, AStoredRequestHoldsItsCoinsUntilPaidOrRefusedAndARetryStoresNothingNew) {
    Grant("u1", 25000);
    ASSERT_TRUE(Request("u1", Withdrawal("20000"), "first").ok());
    EXPECT_EQ(Stored("u1"), Withdrawal("20000"));
    EXPECT_EQ(Balance("u1").held, 20000);
    EXPECT_EQ(Balance("u1").confirmed(), 5000);

    // Without the submit id a retry would count as another request. The hold stays at 20000.
    ASSERT_TRUE(Request("u1", Withdrawal("20000"), "first").ok()) << "the same submit, retried";
    EXPECT_EQ(Balance("u1").held, 20000);
    // The 5000 would be covered by the 5000 still confirmed, so it is the waiting request and not
    // the balance that stands in the way.
    const auto second = Request("u1", Withdrawal("5000"), "second");
    EXPECT_EQ(second.error().code, ErrorCode::RequestWaiting);
    EXPECT_EQ(service_->tree().Set(Principal::User("u1"), {"Users", "u1", "withdraw"}, "null").error().code,
              ErrorCode::RequestWaiting)
        << "a waiting request is not deleted by the player";
    EXPECT_EQ(service_->tree().Set(Principal::User("u1"), {"Users", "u1"}, R"({"name":"x"})").error().code,
              ErrorCode::RequestWaiting)
        << "nor written over with the record";

    auto listed = WaitingPayouts(storage());
    ASSERT_TRUE(listed.ok() && listed->size() == 1);
    EXPECT_EQ(listed->front().coin, "20000");
    // The list counts the held coins in: 5000 free and 20000 held make 25000.
    // Balance().confirmed() gives only the free ones.
    EXPECT_EQ(listed->front().confirmed, 25000);

    ASSERT_TRUE(RefusePayout(storage(), "u1").ok());
    EXPECT_TRUE(Stored("u1").is_null());
    EXPECT_EQ(Balance("u1").confirmed(), 25000) << "refusing frees the hold";
    // The first refusal removed the request, so there is nothing left to refuse.
    EXPECT_EQ(RefusePayout(storage(), "u1").error().code, ErrorCode::NotFound);

    ASSERT_TRUE(Request("u1", Withdrawal("25000"), "third").ok());
    // Paying moves the 25000 from held to paid, and they do not return to the confirmed balance.
    ASSERT_TRUE(MarkPaid(storage(), "u1", clock_.NowSeconds()).ok());
    EXPECT_EQ(Balance("u1").paid, 25000);
    EXPECT_EQ(Balance("u1").held, 0);
    // The id of a paid request is still known, so the retry is answered as a success. The next one
    // has a new id and is measured against the balance, which is 0.
    ASSERT_TRUE(Request("u1", Withdrawal("25000"), "third").ok()) << "a retry after the payment";
    EXPECT_TRUE(Stored("u1").is_null()) << "stores nothing, so it is not paid twice";
    EXPECT_EQ(Request("u1", Withdrawal("25000"), "fourth").error().code, ErrorCode::CoinsNotConfirmed);
}

TEST_P(CoinLedgerTest, OnlyAWellFormedRequestAtItsOwnPathIsTaken) {
    // A million coins cover every amount below except the one with twelve zeros, so the others are
    // refused for their form or path and not for want of coins.
    Grant("u1", 1'000'000);
    // The last two entries try ways around the check of a whole request: writing only its coin
    // field, and writing it as part of the user's record.
    const struct {
        std::vector<std::string> path;
        json value;
    } refused[] = {
        {{"Users", "u1", "withdraw"}, Withdrawal("abc")},
        {{"Users", "u1", "withdraw"}, Withdrawal("0")},
        {{"Users", "u1", "withdraw"}, Withdrawal("-5")},
        {{"Users", "u1", "withdraw"}, Withdrawal("1000000000000")},
        {{"Users", "u1", "withdraw"}, {{"number", "01712345678"}, {"coin", 10000}}},
        {{"Users", "u1", "withdraw"}, {{"number", "01712345678"}, {"coin", "10000"}, {"extra", "x"}}},
        {{"Users", "u1", "withdraw"}, json::array({"01712345678", "10000"})},
        {{"Users", "u1", "withdraw", "coin"}, "10000"},
        {{"Users", "u1"}, {{"name", "R"}, {"withdraw", Withdrawal("10000")}}},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(service_->tree().Set(Principal::User("u1"), c.path, c.value.dump(), "x").ok()) << c.value;
    }
    EXPECT_TRUE(Stored("u1").is_null());
    EXPECT_EQ(Balance("u1").held, 0);

    // The phone's own rules decide which addresses the server takes.
    int n = 0;
    for (const auto& c : test::kPayoutAddressCases) {
        const bool takes = c.asBkash || c.asPaypal;
        // Each address gets its own submit id (a0, a1 and so on); under a shared one, a later
        // address could pass as a retry of an earlier request without being judged.
        const auto written = Request("u1", Withdrawal("10", c.typed), "a" + std::to_string(n++));
        EXPECT_EQ(written.ok(), takes) << '"' << c.typed << '"';
        if (written.ok()) {
            // Clears the accepted request, as the next address would otherwise fail with
            // RequestWaiting whatever it looks like.
            ASSERT_TRUE(RefusePayout(storage(), "u1").ok());
        }
    }
}

TEST_P(CoinLedgerTest, ParallelCreditsAndRequestsNeverCountACoinTwice) {
    constexpr int kThreads = 8;
    constexpr int kSessionsEach = 2;
    std::vector<std::string> sessions;
    // 8 * 2 = 16 sessions, below the 20 credits an hour set in SetUp, so the cap has no part in
    // the result.
    for (int i = 0; i < kThreads * kSessionsEach; ++i) sessions.push_back(Open("u1"));
    clock_.Advance(15);
    std::atomic<int> credited{0};
    std::vector<std::thread> threads;
    // Every session is finished by two threads at once: one of them credits it.
    for (int t = 0; t < 2 * kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kSessionsEach; ++i) {
                // Threads t and t + 8 take the same sessions: threads 3 and 11 both finish 6 and
                // 7. Of these 32 tries 16 must earn, which makes 160 coins.
                if (Finish("u1", sessions[(t % kThreads) * kSessionsEach + i]) == 0) ++credited;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    threads.clear();
    EXPECT_EQ(credited.load(), 16);
    EXPECT_EQ(Balance("u1").confirmed(), 160);

    // Requests for the whole balance, each its own submit, race: one is stored.
    std::atomic<int> stored{0};
    // The ids must differ here. With one id for all, the later requests would succeed as retries
    // and the count would say nothing about the race.
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            if (Request("u1", Withdrawal("160"), "submit" + std::to_string(t)).ok()) ++stored;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(stored.load(), 1);
    EXPECT_EQ(Balance("u1").held, 160);
    EXPECT_EQ(Balance("u1").confirmed(), 0);
}

LUDO_INSTANTIATE_FOR_BACKENDS(CoinLedgerTest);

TEST(RewardSignature, IsHmacSha256AsTheStandardDefinesIt) {
    // RFC 4231, test case 2.
    EXPECT_EQ(service::HmacSha256Hex("Jefe", "what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

// The coin routes over HTTP; an ad network's callbacks are signed here with libsodium itself, as
// the network would sign them.
class CoinHttpTest : public CoinLedgerTest {
protected:
    static constexpr const char* kKey = "a callback key of more than thirty-two bytes";

    void SetUp() override {
        CoinLedgerTest::SetUp();
        if (IsSkipped()) return;
        auto settings = testing::TestServiceSettings();
        settings.coins.ledger = true;
        settings.coins.callbackKey = kKey;
        // The server opens the storage a second time and shares the clock. The inherited service_
        // stays alive beside it, so Balance can check what the server credited and advancing
        // clock_ moves both.
        server_ = std::make_unique<testing::TestServer>(OpenStorage(), clock_, settings);
    }

    // Uses the calls in steps because they take a key of any length, while libsodium's one-shot
    // function reads exactly 32 bytes. The result is 64 lower-case hex digits; the buffer has one
    // more place for the NUL.
    static std::string Sign(const std::string& key, const std::string& message) {
        unsigned char mac[crypto_auth_hmacsha256_BYTES];
        crypto_auth_hmacsha256_state state;
        crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
        crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
        crypto_auth_hmacsha256_final(&state, mac);
        char hex[2 * sizeof mac + 1];
        sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
        return hex;
    }

    json Callback(const std::string& transaction, const std::string& user, std::int64_t amount, std::int64_t at,
                  const std::string& key = kKey) {
        // The signed text is the four fields in this order, separated by newlines and with none at
        // the end. Order, separators and the decimal form of the numbers must be those the server
        // rebuilds from the body.
        const auto message = transaction + "\n" + user + "\n" + std::to_string(amount) + "\n" + std::to_string(at);
        return {{"transaction", transaction}, {"user", user}, {"amount", amount}, {"timestamp", at},
                {"signature", Sign(key, message)}};
    }

    // The HTTP status and the answer's body.
    std::pair<int, json> Post(const json& body) {
        auto client = server_->Client();
        auto res = client.Post("/v1/ads/callback", body.dump(), "application/json");
        // Status 0 stands for no answer at all. A body that is not JSON becomes a discarded value
        // instead of throwing, so the comparison fails with both sides printed.
        if (!res) return {0, json()};
        return {res->status, json::parse(res->body, nullptr, false)};
    }

    std::unique_ptr<testing::TestServer> server_;
};

TEST_P(CoinHttpTest, ASignedRewardIsCreditedOnceAndForgedOrStaleOnesNever) {
    const auto now = clock_.NowSeconds();
    EXPECT_EQ(Post(Callback("t1", "u1", 25, now)), std::make_pair(200, json{{"credited", true}}));
    // A replay is answered with 200 as well; only the credited field and the unchanged balance
    // show that nothing was added.
    EXPECT_EQ(Post(Callback("t1", "u1", 25, now)), std::make_pair(200, json{{"credited", false}})) << "replayed";
    EXPECT_EQ(Balance("u1").confirmed(), 25);

    auto altered = Callback("t2", "u1", 25, now);
    // Changed after signing, so the signature still speaks of 25 coins.
    altered["amount"] = 2500;
    // Each entry has its own transaction id, so none is taken for a replay. A bad signature or
    // time gives 403, an unknown account 404 although the signature is right, and an unusable
    // amount 400. The amount sent as text would sign to the same message, so it is refused for its
    // type. The stale one is 3601 seconds old.
    const struct {
        const char* what;
        json body;
        int status;
    } refused[] = {
        {"forged with another key", Callback("t3", "u1", 25, now, "another key, guessed by someone"), 403},
        {"its amount altered", altered, 403},
        {"signed for another user", [&] { auto b = Callback("t4", "u2", 25, now); b["user"] = "u1"; return b; }(), 403},
        {"stale", Callback("t5", "u1", 25, now - 60 * 60 - 1), 403},
        {"from the future", Callback("t6", "u1", 25, now + 60 * 60), 403},
        {"an unknown account", Callback("t7", "nobody", 25, now), 404},
        {"no coins", Callback("t8", "u1", 0, now), 400},
        {"the amount as text", [&] { auto b = Callback("t9", "u1", 25, now); b["amount"] = "25"; return b; }(), 400},
    };
    for (const auto& c : refused) {
        const auto [status, body] = Post(c.body);
        EXPECT_EQ(status, c.status) << c.what << ": " << body;
    }
    EXPECT_EQ(Balance("u1").confirmed(), 25);
    EXPECT_EQ(Balance("u2").confirmed(), 0);
}

// The player's coin routes, as the game's HTTP client calls them.
TEST_P(CoinHttpTest, APlayerOpensAndFinishesAdSessionsAndReadsTheBalanceOverHttp) {
    auto client = server_->Client();
    const auto signedUp = client.Post("/v1/accounts/signup",
                                      json{{"email", "rahim@example.com"}, {"password", "correct horse"}}.dump(),
                                      "application/json");
    ASSERT_TRUE(signedUp && signedUp->status == 200);
    const auto session = json::parse(signedUp->body);
    // The token from the sign-up names the player, so the coin routes need no user id in the path
    // or body.
    const httplib::Headers bearer{{"Authorization", "Bearer " + session["idToken"].get<std::string>()}};
    // Gives the status and parsed body, or status 0 when there was no answer. A GET ignores the
    // body passed in.
    const auto call = [&](const std::string& method, const std::string& path, const std::string& body) {
        auto res = method == "GET" ? client.Get(path, bearer) : client.Post(path, bearer, body, "application/json");
        return res ? std::make_pair(res->status, json::parse(res->body, nullptr, false)) : std::make_pair(0, json());
    };

    EXPECT_EQ(call("GET", "/v1/coins", ""), std::make_pair(200, json{{"confirmed", 0}, {"held", 0}, {"paid", 0}}));
    const auto [opened, answer] = call("POST", "/v1/ads/sessions", R"({"placement":"rewardedVideo"})");
    ASSERT_EQ(opened, 200) << answer;
    const std::string finish = "/v1/ads/sessions/" + answer["session"].get<std::string>() + "/finish";
    // No time has passed since the opening, so this is the too-early refusal as the client sees
    // it: status 409, with the reason in the error code.
    const auto early = call("POST", finish, "{}");
    EXPECT_EQ(early.first, 409);
    EXPECT_EQ(early.second["error"]["code"], 129);

    // The early finish used up the first session, so the credit needs a second one, opened before
    // the clock moves.
    const auto [again, second] = call("POST", "/v1/ads/sessions", R"({"placement":"rewardedVideo"})");
    ASSERT_EQ(again, 200);
    clock_.Advance(15);
    // The answer carries the new balance along with the credit, so the client need not ask for it
    // again.
    EXPECT_EQ(call("POST", "/v1/ads/sessions/" + second["session"].get<std::string>() + "/finish", "{}"),
              std::make_pair(200, json{{"credited", 10}, {"coins", {{"confirmed", 10}, {"held", 0}, {"paid", 0}}}}));
    EXPECT_EQ(call("POST", "/v1/ads/sessions", R"({"placement":""})").first, 400);
    EXPECT_EQ(call("POST", "/v1/ads/sessions", "not json").first, 400);
    // Sent without the bearer header, unlike the calls above.
    EXPECT_EQ(client.Get("/v1/coins")->status, 401) << "a player's own";
}

LUDO_INSTANTIATE_FOR_BACKENDS(CoinHttpTest);

// The operator's tools, as a shell runs them.
class CoinCommandsTest : public CoinLedgerTest {
protected:
    // Starts the server's executable as a process of its own, with the tool's name as first
    // argument: coins and show, u1 become EXE coins show u1. It shares nothing with the test but
    // the storage named by --storage.
    static testing::CommandOutcome Run(const char* tool, std::vector<std::string> args) {
        args.insert(args.begin(), {LUDO_SERVER_EXE, tool});
        return testing::RunCommand(args);
    }
};

TEST_P(CoinCommandsTest, GrantShowListAndRefuse) {
    const auto& location = database().location();
    // The whole output is compared, so the order of the fields and the closing newline are part of
    // what scripts may rely on.
    EXPECT_EQ(Run("coins", {"show", "u1", "--storage", location}).out, "{\"confirmed\":0,\"held\":0,\"paid\":0}\n");
    const auto granted = Run("coins", {"grant", "u1", "12000", "--reason", "prize of the spring cup", "--storage", location});
    EXPECT_EQ(granted.exitStatus, 0) << granted.err;
    EXPECT_EQ(granted.out, "{\"confirmed\":12000,\"held\":0,\"paid\":0}\n");
    // The request is made through the service in this process, and the commands that follow must
    // find it in the storage: 12000 splits into 2000 free and 10000 held.
    ASSERT_TRUE(Request("u1", Withdrawal("10000")).ok());
    EXPECT_EQ(Run("coins", {"show", "u1", "--storage", location}).out,
              "{\"confirmed\":2000,\"held\":10000,\"paid\":0}\n");

    const auto listed = json::parse(Run("payouts", {"list", "--json", "--storage", location}).out);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["coin"], "10000");
    // As in the library call, the held coins are counted in, so this is 12000 while show reports
    // 2000.
    EXPECT_EQ(listed[0]["confirmed"], 12000);
    EXPECT_NE(Run("payouts", {"list", "--storage", location}).out.find("CONFIRMED"), std::string::npos);

    const auto refused = Run("payouts", {"refuse", "u1", "--storage", location});
    EXPECT_EQ(refused.exitStatus, 0) << refused.err;
    EXPECT_EQ(refused.out, "turned down the request of u1; the ledger confirms 12000 coins again\n");
    // With no request waiting, a refusal fails with status 1 instead of passing quietly.
    EXPECT_EQ(Run("payouts", {"refuse", "u1", "--storage", location}).exitStatus, 1);

    // Status 2 means that the command line itself is wrong: an option or argument missing, a word
    // for a number, an unknown command. Status 1 means that it was understood but could not be
    // carried out, as for a grant of 0 or an unknown account.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } bad[] = {
        {{"grant", "u1", "10", "--storage", location}, 2, "--reason"},
        {{"grant", "u1", "ten", "--reason", "r", "--storage", location}, 2, "whole number"},
        {{"grant", "u1", "0", "--reason", "r", "--storage", location}, 1, "a grant is 1 to"},
        {{"grant", "nobody", "10", "--reason", "r", "--storage", location}, 1, "no account has the id nobody"},
        {{"show", "--storage", location}, 2, "show needs USER_ID"},
        {{"give", "u1", "--storage", location}, 2, "unknown coins command"},
    };
    for (const auto& c : bad) {
        const auto outcome = Run("coins", c.args);
        EXPECT_EQ(outcome.exitStatus, c.status) << json(c.args);
        // Only a fragment of the error text is looked for, so the rest of the wording may change.
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    }
    // None of the failed commands may have granted coins: the balance is still the 12000 from
    // before.
    EXPECT_EQ(Run("coins", {"show", "u1", "--storage", location}).out, "{\"confirmed\":12000,\"held\":0,\"paid\":0}\n");
}

LUDO_INSTANTIATE_FOR_BACKENDS(CoinCommandsTest);

}  // namespace
}  // namespace ludo::server
