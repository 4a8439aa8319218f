/*
 * Plays the game against a test server that keeps its own coin ledger and checks that payouts
 * follow the ledger and not the count on the device. Scripts drive the game, while the tests reach
 * into the server directly to grant coins, move its clock or mark a request paid. The two sides
 * hold separate balances and separate clocks, and each test sets them apart on purpose. A submit
 * needs enough coins stored on the device first, as the withdraw screen does not open otherwise.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/ad_commands.h"
#include "app/app.h"
#include "app/online_commands.h"
#include "app/script_runner.h"
#include "server/payouts/payouts.h"
#include "server/sqlite/sqlite_storage.h"
#include "support/temp_dir.h"
#include "test_server.h"

namespace {

using nlohmann::json;
using ludo::service::Principal;

// The game against a ludo-server that keeps the coin ledger, its clock moved by hand.
class ServerCoinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto settings = ludo::testing::TestServiceSettings();
        settings.coins.ledger = true;
        // The server comes first because the app's settings need its address. The online and ad
        // commands are added before any script runs that might use them.
        server_ = std::make_unique<ludo::testing::TestServer>(
            ludo::service::OpenSqliteStorage(serverDir_.path() / "server.db"), clock_, settings);
        app::AppSettings s;
        s.engine.dataDir = gameDir_.path();
        s.engine.network = true;
        s.headless = true;
        s.databaseUrl = server_->url();
        app_ = std::make_unique<app::App>(s);
        runner_ = std::make_unique<app::ScriptRunner>(app_->engine(), out_);
        app_->engine().log().SetEcho(false);
        app::AddOnlineCommands(*runner_, app_->engine(), app_->online());
        app::AddAdCommands(*runner_, app_->ads());
        app_->Begin();
        Script("tap onlineButton\nwait 0.1\ntap RegisterOptionButton\ntype usernameRegisterField Rahim\n"
               "type emailRegisterField rahim@example.com\ntype passwordRegisterField correct horse\n"
               "tap RegisterButton\nwait 0.2\ntype emailLoginField rahim@example.com\n"
               "type passwordLoginField correct horse\ntap LoginButton\nwait 0.2\n");
        ASSERT_EQ(State()["scene"], "MainScene");
        uid_ = app_->online().CurrentUser()->id;
    }

    // Clears the output first, so the caller gets only what these lines printed; State relies on
    // that to parse a single JSON line. A script that stops with an error fails the test here.
    std::string Script(const std::string& lines) {
        out_.str("");
        std::istringstream in(lines);
        std::ostringstream errors;
        EXPECT_EQ(runner_->Run(in, errors), 0) << errors.str();
        return out_.str();
    }
    json State() { return json::parse(Script("state\n")); }
    void StoreCoins(std::int32_t coins) {
        app_->engine().store().SetInt("coin", coins);
        app_->engine().store().Save();
    }
    // Starts from the main menu. A second submit in the same test either taps the submit button
    // again or goes through LeaveWithdraw first.
    void SubmitBkash() {
        Script("tap FourPlayersButton\ntap withdrawbtn\ntap selectBkashButton\ntype bkashNumber 01712345678\n"
               "tap BkashSubmitButton\nwait 0.3\n");
    }
    // The first `back` leaves the withdraw screen for the match, the second asks whether to leave
    // the match, and the tap confirms it.
    void LeaveWithdraw() { Script("back\nwait 0.1\nback\ntap ConfirmScreenYesButton\nwait 0.1\n"); }
    ludo::service::CoinLedger& ledger() { return server_->service().coins(); }
    std::int64_t Confirmed() { return ledger().BalanceOf(uid_)->confirmed(); }
    // Reads with operator rights, past the player's own access. With no request waiting, the
    // result is JSON null.
    json Stored() {
        return server_->service().tree().Get(Principal::OperatorAccess(), {"Users", uid_, "withdraw"}).value();
    }

    ludo::service::ManualClock clock_;
    testing_support::TempDir serverDir_, gameDir_;
    std::unique_ptr<ludo::testing::TestServer> server_;
    std::unique_ptr<app::App> app_;
    std::ostringstream out_;
    // Declared after the app and the output stream it was built with, so it is destroyed before
    // them; the app in turn goes before the server it talks to.
    std::unique_ptr<app::ScriptRunner> runner_;
    std::string uid_;
};

TEST_F(ServerCoinsTest, CoinsWrittenIntoThePreferencesFileAreNeverPaid) {
    StoreCoins(12345);
    SubmitBkash();
    auto state = State();
    EXPECT_EQ(state["bkashWarning"], "The server has confirmed 0 of your coins");
    EXPECT_EQ(state["bkashConfirm"], "");
    EXPECT_EQ(app_->engine().store().GetInt("coin"), 12345) << "the coins are kept";
    EXPECT_TRUE(Stored().is_null());

    // 10000 confirmed against 12345 claimed: the request is refused as a whole and not cut down to
    // the confirmed part.
    ASSERT_TRUE(ledger().Grant(uid_, 10000, "cup prize").ok());
    Script("tap BkashSubmitButton\nwait 0.3\n");
    EXPECT_EQ(State()["bkashWarning"], "The server has confirmed 10000 of your coins");
    EXPECT_TRUE(Stored().is_null());

    // Brings the ledger to 10000 + 2345 = 12345, exactly the claim, so the same press now goes
    // through and the full sum is held.
    ASSERT_TRUE(ledger().Grant(uid_, 2345, "cup prize").ok());
    Script("tap BkashSubmitButton\nwait 0.3\n");
    state = State();
    EXPECT_EQ(state["bkashConfirm"], "Withdraw Successfull");
    EXPECT_EQ(Stored(), (json{{"number", "01712345678"}, {"coin", "12345"}}));
    EXPECT_EQ(ledger().BalanceOf(uid_)->held, 12345);
    Script("tap BkashSubmitButton\nwait 0.3\n");
    EXPECT_EQ(State()["bkashWarning"], "Your request is waiting to be paid.") << "the store is empty now";
}

TEST_F(ServerCoinsTest, OnlyAVideoTheServerSawRunItsLengthIsCredited) {
    Script("tap FourPlayersButton\nwait 181\n");
    // Watched to its end, the server's clock running with the game's.
    Script("tap clickAdButton\nwait 1\n");
    // `wait` moves only the game's clock, so the server's is moved by hand. It has to happen
    // before the next wait ends the video, or the server would see no time pass between start and
    // end.
    clock_.Advance(15);
    Script("wait 15\n");
    EXPECT_EQ(Confirmed(), 10);
    EXPECT_EQ(State()["coin"], 10);

    // Skipped: nothing on either side.
    Script("wait 181\ntap clickAdButton\nwait 1\ntap adCloseButton\nwait 1\n");
    // The server's clock gets its full 15 s here as well, so the missing credit comes from the
    // skip and not from too little time.
    clock_.Advance(15);
    Script("wait 15\n");
    EXPECT_EQ(Confirmed(), 10);
    EXPECT_EQ(State()["coin"], 10);

    // A device whose clock runs ahead of the server's earns on the device only.
    Script("wait 181\ntap clickAdButton\nwait 16\n");
    // The game ran 16 s while the server's clock stood still, so the device goes from 10 to 20 and
    // the ledger stays at 10.
    EXPECT_EQ(State()["coin"], 20);
    EXPECT_EQ(Confirmed(), 10);
}

// The answer of a stored request was lost (or the game was killed before it cleared its coins):
// the next submit finds the request its own and clears the coins, whether or not it was paid meanwhile.
TEST_F(ServerCoinsTest, ASubmitWhoseAnswerWasLostEndsWithOneRequestAndTheCoinsClearedOnce) {
    // The second pass builds on the balance the first one leaves, which is why the totals checked
    // below differ.
    for (const bool paidMeanwhile : {false, true}) {
        SCOPED_TRACE(paidMeanwhile ? "paid meanwhile" : "still waiting");
        ASSERT_TRUE(ledger().Grant(uid_, 10000, "prize").ok());
        StoreCoins(10000);
        const std::int32_t submit = paidMeanwhile ? 43 : 42;
        // Puts the device in the state of a game that sent submit 42 or 43 and never cleared it.
        // The request written to the server below carries the same number after a "g", and that
        // lets the game know it as its own.
        app_->engine().store().SetInt("withdrawSubmit", submit);
        app_->engine().store().Save();
        const json request{{"number", "01712345678"}, {"coin", "10000"}};
        ASSERT_TRUE(server_->service().tree().Set(Principal::User(uid_), {"Users", uid_, "withdraw"}, request.dump(), "g" + std::to_string(submit)).ok());
        if (paidMeanwhile) {
            auto paid = ludo::server::MarkPaid(server_->service().storage(), uid_, 0);
            ASSERT_TRUE(paid.ok()) << paid.error().message;
        }

        SubmitBkash();
        EXPECT_EQ(State()["bkashConfirm"], "Withdraw Successfull");
        // The whole store must be empty, so the submit number has to go along with the coins.
        EXPECT_EQ(app_->engine().store().values(), (std::map<std::string, std::int32_t>{}));
        EXPECT_EQ(Stored(), paidMeanwhile ? json() : request);
        const auto balance = ledger().BalanceOf(uid_).value();
        // Held and paid are added because paying moves coins from one to the other. The first pass
        // holds 10000; by the second those are paid and another 10000 have joined them, making
        // 20000. A submit counted twice would show 10000 more.
        EXPECT_EQ(balance.held + balance.paid, paidMeanwhile ? 20000 : 10000) << "one hold per submit";
        LeaveWithdraw();
        // Pays the first pass's request so that the second pass does not meet one still waiting.
        if (!paidMeanwhile) {
            auto paid = ludo::server::MarkPaid(server_->service().storage(), uid_, 0);
            ASSERT_TRUE(paid.ok()) << paid.error().message;
        }
    }
}

// The server stored the request and the answer never came back: the game reads the request
// back, finds its own and treats it as sent, once.
TEST_F(ServerCoinsTest, ALostAnswerAfterTheRequestWasStoredEndsAsSent) {
    ASSERT_TRUE(ledger().Grant(uid_, 10000, "prize").ok());
    StoreCoins(10000);
    // Has to be set before the submit. Unlike the test above, the game sends this request itself,
    // and only the answer is dropped.
    app_->online().LoseNextSubmitAnswer();
    SubmitBkash();
    const auto state = State();
    EXPECT_EQ(state["bkashConfirm"], "Withdraw Successfull");
    EXPECT_EQ(state["bkashWarning"], "");
    EXPECT_EQ(app_->engine().store().values(), (std::map<std::string, std::int32_t>{}));
    EXPECT_EQ(Stored(), (json{{"number", "01712345678"}, {"coin", "10000"}}));
    // Holding 10000 once shows that reading the request back did not place a second hold.
    EXPECT_EQ(ledger().BalanceOf(uid_)->held, 10000);
}

}  // namespace
