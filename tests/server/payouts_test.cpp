/*
 * Tests how withdrawal requests stored at Users/<id>/withdraw are recognised, listed, escaped,
 * paid and hidden from players. Two plain tests need no storage; the others share a fixture that
 * opens a real backend, and run once for each backend. In most of those, Write puts a request in
 * place, WaitingPayouts lists it, MarkPaid moves it to the ledger, and PaidPayouts reads it back.
 * Times are compared exactly, because the service, the helpers and the tests share one manual
 * clock that moves when a test advances it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "backend_fixture.h"
#include "server/payouts/payout_report.h"
#include "server/payouts/payouts.h"
#include "server/core/service.h"
#include "support/payout_address_cases.h"
#include "test_server.h"

namespace ludo::server {
namespace {

using nlohmann::json;
using service::ErrorCode;
using service::Principal;

// A request the phone takes is listed with the method it was taken for, and nothing else is.
TEST(PayoutMethod, IsToldByTheRulesThePhoneTakesAddressesBy) {
    for (const auto& c : test::kPayoutAddressCases) {
        // A null pointer means the method does not take this case. What gets classified is the
        // case's asBkash or asPaypal text, not what was typed.
        if (c.asBkash) {
            EXPECT_EQ(PayoutMethodName(PayoutMethodOf(c.asBkash)), "bkash") << c.asBkash;
        }
        if (c.asPaypal) {
            EXPECT_EQ(PayoutMethodName(PayoutMethodOf(c.asPaypal)), "paypal") << c.asPaypal;
        }
        // With neither form present, the typed text itself is classified and must match no method.
        if (!c.asBkash && !c.asPaypal) {
            EXPECT_EQ(PayoutMethodName(PayoutMethodOf(c.typed)), "unknown") << '"' << c.typed << '"';
        }
    }
}

// Old records may hold what names may no longer: the operator's table shows it escaped.
TEST(PayoutsTable, ShowsControlAndTextDirectionCharactersEscaped) {
    const std::pair<std::string, std::string> cases[] = {
        {"Ra\u202Ehim", "Ra\\u202Ehim"},
        {std::string("nul\0x", 5), "nul\\u0000x"},
        {"bell\a esc\x1b[2J", "bell\\u0007 esc\\u001B[2J"},
        {"c1\u009b", "c1\\u009B"},
        {"iso\u2066\u2067\u2068\u2069", "iso\\u2066\\u2067\\u2068\\u2069"},
        {"emb\u202A\u202B\u202C\u202D", "emb\\u202A\\u202B\\u202C\\u202D"},
        {"back\\slash", "back\\\\slash"},
        {"bad\xff\xc3 utf8", "bad\\xFF\\xC3 utf8"},
        {"\u0995\u09BE\u09B0\u09BF\u09AE \u5B57 \u00e9", "\u0995\u09BE\u09B0\u09BF\u09AE \u5B57 \u00e9"},
    };
    for (const auto& [stored, shown] : cases) {
        Payout payout;
        payout.userId = "u1";
        payout.name = stored;
        payout.number = "01712345678";
        payout.method = PayoutMethod::Bkash;
        payout.coin = "10000";
        const auto table = PayoutsTable({payout}, false);
        // Drops the heading line. If the table had no line break, npos + 1 would wrap to 0 and the
        // whole text would be searched.
        const auto row = table.substr(table.find('\n') + 1);
        // The two spaces on either side pin down the whole cell, so a name with anything left over
        // before or after it does not match.
        EXPECT_NE(row.find("  " + shown + "  "), std::string::npos) << row;
        // Finding the escaped form is not enough: the raw character must be gone from the row as
        // well.
        for (const char* hidden : {"\u202E", "\u2066", "\u202A", "\x1b"})
            EXPECT_EQ(row.find(hidden), std::string::npos) << row;
    }
}

// Gives each test a fresh service, with helpers that write as a player and read both payout lists.
class PayoutsTest : public testing::BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // code would go on to open storage on a skipped backend.
        if (IsSkipped()) return;
        service_ = std::make_unique<service::Service>(OpenStorage(), clock_, testing::TestServiceSettings());
    }

    // The storage behind the service's tree, so the payout functions see exactly what the tree
    // wrote.
    service::Storage& storage() { return service_->storage(); }

    void AddAccount(const std::string& id, const std::string& email) {
        // A failed ASSERT leaves just this helper; the calling test is marked failed but runs on.
        ASSERT_TRUE(storage().InsertAccount({id, email, "", "hash", 0}).ok());
    }

    // Written as the player, through the same tree code as the server's and the game's writes.
    // A player without an account stands for one whose account went after the request was made:
    // only the storage itself still holds such a request.
    void Write(const std::string& userId, const std::string& path, const json& value) {
        const auto account = storage().FindAccountById(userId);
        ASSERT_TRUE(account.ok());
        if (account.value()) {
            auto done = service_->tree().Set(Principal::User(userId), service::SplitPath(path), value.dump());
            ASSERT_TRUE(done.ok()) << done.error().message;
            return;
        }
        const auto target = service::SplitPath(path);
        auto rows = service::FlattenValue(service::PathKey(target), value);
        // These rows bypass the tree, so their write time is set here, from the same clock. The
        // listing test relies on it: u2 has no account, yet its request must show start + 150.
        for (auto& row : rows) row.writtenAt = clock_.NowSeconds();
        auto done = storage().ReplaceSubtree(target, rows, std::nullopt);
        ASSERT_TRUE(done.ok()) << done.error().message;
    }

    std::vector<Payout> Waiting() {
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. A failure
        // gives an empty list, so callers check the size before they index.
        auto payouts = WaitingPayouts(storage());
        EXPECT_TRUE(payouts.ok()) << payouts.error().message;
        return payouts.ok() ? payouts.value() : std::vector<Payout>{};
    }

    std::vector<Payout> Paid() {
        auto payouts = PaidPayouts(storage());
        EXPECT_TRUE(payouts.ok()) << payouts.error().message;
        return payouts.ok() ? payouts.value() : std::vector<Payout>{};
    }

    // The whole tree and the ledger, to tell that nothing changed.
    json Everything() {
        // The empty path is the root, read with operator access so that every player's node is in
        // the snapshot.
        auto tree = service_->tree().Get(Principal::OperatorAccess(), {});
        EXPECT_TRUE(tree.ok());
        return {{"tree", tree.ok() ? tree.value() : json()}, {"paid", PayoutsJson(Paid())}};
    }

    // Declared before service_ and so destroyed after it, since the service reads this clock.
    service::ManualClock clock_;
    std::unique_ptr<service::Service> service_;
};

TEST_P(PayoutsTest, ListShowsEveryWaitingRequestWithItsMethodCoinsAndTime) {
    const auto start = clock_.NowSeconds();
    AddAccount("u1", "rahim@example.com");
    Write("u1", "Users/u1", {{"name", "Rahim"}, {"email", "typed@example.com"}, {"userid", "u1"}});
    clock_.Advance(100);
    Write("u1", "Users/u1/withdraw", {{"number", "+8801712345678"}, {"coin", "10000"}});
    Write("u2", "Users/u2", {{"name", "Karim"}, {"email", "karim@example.com"}, {"userid", "u2"}});
    clock_.Advance(50);
    Write("u2", "Users/u2/withdraw", {{"number", "karim@paypal.example.com"}, {"coin", "12340"}});
    Write("u3", "Users/u3", {{"name", "No request"}, {"email", "u3@example.com"}, {"userid", "u3"}});
    AddAccount("u4", "u4@example.com");
    Write("u4", "Users/u4/withdraw", {{"number", "call me"}, {"coin", "10010"}});

    const auto payouts = Waiting();
    // u1, u2 and u4 are listed; u3 has a record but no request.
    ASSERT_EQ(payouts.size(), 3u);
    // std::tie holds references into payouts, so these names are valid as long as that vector is.
    const auto& [rahim, karim, nameless] = std::tie(payouts[0], payouts[1], payouts[2]);
    EXPECT_EQ(rahim.userId, "u1");
    EXPECT_EQ(rahim.email, "rahim@example.com") << "the account's address comes before the typed one";
    EXPECT_EQ(rahim.name, "Rahim");
    EXPECT_EQ(PayoutMethodName(rahim.method), "bkash");
    EXPECT_EQ(rahim.number, "+8801712345678");
    EXPECT_EQ(rahim.coin, "10000");
    EXPECT_EQ(rahim.writtenAt, start + 100);

    EXPECT_EQ(karim.email, "karim@example.com") << "without an account, the record's address";
    EXPECT_EQ(PayoutMethodName(karim.method), "paypal");
    EXPECT_EQ(karim.coin, "12340");
    EXPECT_EQ(karim.writtenAt, start + 150);

    EXPECT_EQ(nameless.userId, "u4");
    EXPECT_EQ(nameless.name, "");
    EXPECT_EQ(PayoutMethodName(nameless.method), "unknown");
    // An unknown method, an empty name or a missing user record is no problem in this sense: u4
    // has all three.
    for (const auto& p : payouts) EXPECT_TRUE(p.problems.empty()) << p.userId;

    clock_.Advance(7);
    // Writes one leaf; the number keeps its older time. The request's time is the newest among its
    // parts: 100 + 50 + 7 = 157 seconds after the start.
    Write("u1", "Users/u1/withdraw/coin", "20000");
    const auto changed = Waiting();
    ASSERT_FALSE(changed.empty());
    // u1 is still first although its write is now the latest, so the list does not go by time; the
    // order seen here fits user ids.
    EXPECT_EQ(changed[0].coin, "20000");
    EXPECT_EQ(changed[0].writtenAt, start + 157) << "the time of the request's latest write";
}

TEST_P(PayoutsTest, MalformedRecordsAreListedWithWhatIsWrongWithThem) {
    // The user id doubles as the case's label. The problem may be just a part of the message, as
    // it is searched for within it.
    struct Case {
        std::string userId;
        json record;  // null: none
        json request;
        std::string problem;  // empty: well-formed
        std::string coinShown;
    };
    const std::vector<Case> cases = {
        {"a-good", nullptr, {{"number", "01712345678"}, {"coin", "10000"}}, "", "10000"},
        {"coin-number",
         nullptr,
         {{"number", "01712345678"}, {"coin", 12000}},
         R"("coin" is a number (12000), not a string)",
         "12000"},
        {"coin-letters",
         nullptr,
         {{"number", "01712345678"}, {"coin", "12a"}},
         R"("coin" is not decimal digits ("12a"))",
         "12a"},
        {"coin-negative", nullptr, {{"number", "01712345678"}, {"coin", "-5"}}, "not decimal digits", "-5"},
        {"coin-empty", nullptr, {{"number", "01712345678"}, {"coin", ""}}, "not decimal digits", ""},
        {"coin-missing", nullptr, {{"number", "01712345678"}}, R"(the request has no "coin")", ""},
        {"number-object",
         nullptr,
         {{"number", {{"a", 1}}}, {"coin", "10000"}},
         R"("number" is an object ({"a":1}))",
         "10000"},
        {"request-string", nullptr, "01712345678",
         R"(the request is a string ("01712345678"), not an object)", ""},
        {"request-array", nullptr, json::array({"01712345678", "10000"}), "the request is an array", ""},
        {"name-number",
         {{"name", 5}, {"email", "x@example.com"}},
         {{"number", "01712345678"}, {"coin", "10000"}},
         R"(the user record's "name" is a number (5), not a string)",
         "10000"},
    };
    for (const auto& c : cases) {
        // The record goes in first: replacing the user's whole node afterwards would remove the
        // request beneath it.
        if (!c.record.is_null()) Write(c.userId, "Users/" + c.userId, c.record);
        // None of these users has an account, so Write stores the value directly and the tree's
        // handling of player writes does not come into it.
        Write(c.userId, "Users/" + c.userId + "/withdraw", c.request);
    }
    const auto payouts = Waiting();
    ASSERT_EQ(payouts.size(), cases.size()) << "a malformed request is listed, not hidden";
    for (const auto& c : cases) {
        auto it = std::find_if(payouts.begin(), payouts.end(),
                               [&](const Payout& p) { return p.userId == c.userId; });
        ASSERT_NE(it, payouts.end()) << c.userId;
        // The coin is shown even when it is malformed: the number 12000 as "12000", "12a" as it
        // stands, and empty when it is missing or the request is not an object.
        EXPECT_EQ(it->coin, c.coinShown) << c.userId;
        if (c.problem.empty()) {
            EXPECT_TRUE(it->problems.empty()) << c.userId;
            continue;
        }
        // One fault gives one message: a request that is a string is not also reported for lacking
        // a number and a coin.
        ASSERT_EQ(it->problems.size(), 1u) << c.userId << ": " << json(it->problems).dump();
        EXPECT_NE(it->problems[0].find(c.problem), std::string::npos) << c.userId << ": " << it->problems[0];
    }
}

TEST_P(PayoutsTest, DoneMovesTheRequestIntoTheLedgerAndFreesThePlayer) {
    const auto requested = clock_.NowSeconds();
    AddAccount("u1", "rahim@example.com");
    const json record = {{"name", "Rahim"}, {"email", "rahim@example.com"}, {"userid", "u1"}};
    Write("u1", "Users/u1", record);
    Write("u1", "Users/u1/withdraw", {{"number", "01712345678"}, {"coin", "10000"}});
    Write("u2", "Users/u2/withdraw", {{"number", "other@example.com"}, {"coin", "11000"}});
    // An hour between request and payment keeps writtenAt and paidAt from being mistaken for each
    // other.
    clock_.Advance(3600);

    auto done = MarkPaid(storage(), "u1", clock_.NowSeconds());
    ASSERT_TRUE(done.ok()) << done.error().message;
    EXPECT_EQ(done->number, "01712345678");
    EXPECT_EQ(done->coin, "10000");
    EXPECT_EQ(PayoutMethodName(done->method), "bkash");
    EXPECT_EQ(done->email, "rahim@example.com");
    EXPECT_EQ(done->name, "Rahim");
    EXPECT_EQ(done->writtenAt, requested);
    EXPECT_EQ(done->paidAt, requested + 3600);

    const auto left = Waiting();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].userId, "u2") << "another player's request waits on";
    EXPECT_EQ(service_->tree().Get(Principal::OperatorAccess(), {"Users", "u1"}).value(), record)
        << "only the request leaves the player's node";
    const auto ledger = Paid();
    ASSERT_EQ(ledger.size(), 1u);
    // The entry read back must match what MarkPaid returned, compared through their JSON.
    EXPECT_EQ(PayoutJson(ledger[0]), PayoutJson(done.value()));

    clock_.Advance(60);
    Write("u1", "Users/u1/withdraw", {{"number", "rahim@paypal.example.com"}, {"coin", "10500"}});
    const auto again = Waiting();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].number, "rahim@paypal.example.com");
    // 3600 + 60 seconds: the new request has its own time and takes nothing from the paid one.
    EXPECT_EQ(again[0].writtenAt, requested + 3660);
    // A second payment to the same player adds a ledger entry beside the first instead of
    // replacing it.
    ASSERT_TRUE(MarkPaid(storage(), "u1", clock_.NowSeconds()).ok());
    const auto both = Paid();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].number, "01712345678") << "oldest payment first";
    EXPECT_EQ(both[1].number, "rahim@paypal.example.com");
}

TEST_P(PayoutsTest, DoneWithoutAWaitingRequestFailsAndChangesNothing) {
    Write("u1", "Users/u1/withdraw", {{"number", "01712345678"}, {"coin", "10000"}});
    Write("u2", "Users/u2", {{"name", "No request"}, {"email", "u2@example.com"}, {"userid", "u2"}});
    const auto before = Everything();
    // A valid id with nothing waiting is NotFound, whether or not the user has a record. An id
    // that is empty or holds a slash or a dot is InvalidArgument. Two of the bad ids begin with
    // u1, whose waiting request must stay untouched.
    const std::vector<std::pair<std::string, ErrorCode>> cases = {{"u2", ErrorCode::NotFound},
                                                                  {"nobody", ErrorCode::NotFound},
                                                                  {"", ErrorCode::InvalidArgument},
                                                                  {"u1/withdraw", ErrorCode::InvalidArgument},
                                                                  {"u1.x", ErrorCode::InvalidArgument}};
    for (const auto& [userId, code] : cases) {
        auto done = MarkPaid(storage(), userId, clock_.NowSeconds());
        ASSERT_FALSE(done.ok()) << '"' << userId << '"';
        EXPECT_EQ(done.error().code, code) << '"' << userId << '"';
    }
    EXPECT_EQ(Everything(), before);
}

TEST_P(PayoutsTest, ARequestPaidFromManyProcessesAtOnceIsPaidOnce) {
    constexpr int kOperators = 8;
    constexpr int kRounds = 10;
    std::vector<std::unique_ptr<service::Storage>> connections;  // one each, as other processes would have
    for (int i = 0; i < kOperators; ++i) connections.push_back(OpenStorage());
    for (int round = 0; round < kRounds; ++round) {
        Write("u1", "Users/u1/withdraw",
              {{"number", "01712345678"}, {"coin", std::to_string(10000 + round)}});
        // A starting gate: the threads spin until it opens, so that their calls overlap instead of
        // the first finishing before the last is created.
        std::atomic<bool> go{false};
        std::atomic<int> paidCount{0}, notFound{0};
        std::vector<std::thread> operators;
        for (auto& connection : connections) {
            // The connection's pointer is copied into each thread, because the loop variable moves
            // on while the threads run.
            operators.emplace_back([&, storage = connection.get()] {
                while (!go) std::this_thread::yield();
                auto result = MarkPaid(*storage, "u1", clock_.NowSeconds());
                if (result.ok()) ++paidCount;
                // Other errors are counted in neither total, so they show up below as a count that
                // falls short.
                if (!result.ok() && result.error().code == ErrorCode::NotFound) ++notFound;
            });
        }
        go = true;
        for (auto& t : operators) t.join();
        // Of 8 operators one pays and 7 are told there is nothing waiting.
        EXPECT_EQ(paidCount, 1) << "round " << round;
        EXPECT_EQ(notFound, kOperators - 1) << "round " << round;
    }
    // Ten rounds leave ten entries for the same player: no payment is lost or doubled.
    EXPECT_EQ(Paid().size(), static_cast<std::size_t>(kRounds));
    EXPECT_TRUE(Waiting().empty());
}

TEST_P(PayoutsTest, ADatabaseFromBeforeWriteTimesOpensAndListsItsRequests) {
    testing::TestStorage old(GetParam());
    // The tree's table as it was made before write times were kept.
    old.ExecSql(
        GetParam() == testing::Backend::Sqlite
            ? "CREATE TABLE nodes(path TEXT PRIMARY KEY, kind INTEGER NOT NULL, leaf TEXT NOT NULL) WITHOUT ROWID"
            : R"(CREATE TABLE nodes(path TEXT COLLATE "C" PRIMARY KEY, kind INTEGER NOT NULL, leaf TEXT NOT NULL))");
    // Paths with children have kind 1 and an empty leaf; the others have kind 0 and their value as
    // JSON text, which is why the strings carry their own quotes.
    old.ExecSql(R"(INSERT INTO nodes(path, kind, leaf) VALUES
      ('/Users/old', 1, ''), ('/Users/old/name', 0, '"Old timer"'), ('/Users/old/withdraw', 1, ''),
      ('/Users/old/withdraw/number', 0, '"01712345678"'), ('/Users/old/withdraw/coin', 0, '"10000"'))");

    // Opening the old database through the current code must bring its table up to date before
    // anything is read.
    service::Service upgraded(old.Open(), clock_, testing::TestServiceSettings());
    auto listed = WaitingPayouts(upgraded.storage());
    ASSERT_TRUE(listed.ok()) << listed.error().message;
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed.value()[0].name, "Old timer");
    EXPECT_EQ(listed.value()[0].coin, "10000");
    // A request with no recorded time has no value at all, rather than a zero that would read as a
    // real date.
    EXPECT_FALSE(listed.value()[0].writtenAt.has_value());
    // The number is a bKash one, so the word "unknown" cannot come from the method column and must
    // stand for the time.
    EXPECT_NE(PayoutsTable(listed.value(), false).find("unknown"), std::string::npos);
    EXPECT_TRUE(PayoutJson(listed.value()[0])["writtenAt"].is_null());

    // The account is needed first, because the next write goes through the tree as that player.
    ASSERT_TRUE(upgraded.storage().InsertAccount({"new", "new@example.com", "", "hash", 0}).ok());
    ASSERT_TRUE(upgraded.tree()
                    .Set(Principal::User("new"), {"Users", "new", "withdraw"},
                         R"({"number":"01812345678","coin":"10000"})")
                    .ok());
    auto reopened = old.Open();  // a second start finds the column in place
    auto both = WaitingPayouts(*reopened);
    ASSERT_TRUE(both.ok()) << both.error().message;
    ASSERT_EQ(both->size(), 2u);
    EXPECT_EQ(both.value()[0].userId, "new");
    EXPECT_EQ(both.value()[0].writtenAt, clock_.NowSeconds());
    // A missing write time does not stop a payment, and the paid entry keeps it missing.
    auto done = MarkPaid(*reopened, "old", clock_.NowSeconds());
    ASSERT_TRUE(done.ok()) << done.error().message;
    EXPECT_FALSE(done->writtenAt.has_value());
}

TEST_P(PayoutsTest, APlayerCannotReadTheLedgerThroughTheHttpApi) {
    testing::TestServer server(OpenStorage(), clock_);
    auto client = server.Client();
    auto signedUp = client.Post(
        "/v1/accounts/signup",
        R"({"email":"payee@example.com","password":"password1","displayName":"Payee"})", "application/json");
    ASSERT_TRUE(signedUp && signedUp->status == 200);
    const auto session = json::parse(signedUp->body);
    const std::string id = session["user"]["id"];
    const httplib::Headers player = {{"Authorization", "Bearer " + session["idToken"].get<std::string>()}};
    // This number is used nowhere else in the test, so finding it in a reply means the request or
    // its ledger entry was shown.
    const std::string number = "+8801799999999";
    const json request = {{"number", number}, {"coin", "10000"}};
    ASSERT_EQ(
        client
            .Put(("/v1/data/Users/" + id + "/withdraw").c_str(), player, request.dump(), "application/json")
            ->status,
        200);
    // Shows that the search does find the number while the request waits; otherwise its absence
    // after payment would prove nothing.
    ASSERT_NE(client.Get(("/v1/data/Users/" + id).c_str(), player)->body.find(number), std::string::npos)
        << "the player reads a waiting request";

    ASSERT_TRUE(MarkPaid(server.service().storage(), id, clock_.NowSeconds()).ok());
    // Covers the nodes above the request, the request itself and plausible names for the ledger. A
    // refusal passes as well as an empty answer, since just the body is checked.
    for (const std::string& path : std::vector<std::string>{
             "/v1/data", "/v1/data/Users", "/v1/data/Users/" + id, "/v1/data/Users/" + id + "/withdraw",
             "/v1/data/paid_requests", "/v1/data/Paid", "/v1/data/Users/" + id + "/paid"}) {
        auto reply = client.Get(path.c_str(), player);
        ASSERT_TRUE(reply) << path;
        EXPECT_EQ(reply->body.find(number), std::string::npos) << path << ": " << reply->body;
    }
    // The player may still read the place of the request, and null there means it is free for a
    // new one.
    EXPECT_EQ(client.Get(("/v1/data/Users/" + id + "/withdraw").c_str(), player)->body, "null");
}

// The TEST_P tests run through this line, with GetParam giving the backend; the two plain tests at
// the top do not depend on it.
LUDO_INSTANTIATE_FOR_BACKENDS(PayoutsTest);

}  // namespace
}  // namespace ludo::server
