#include "coin_fixture.h"

namespace {

using coins_testing::CoinTest;

// The object names of one method's form, so that the same test body can run for both methods.
struct Method {
    const char* name;
    const char* select;
    const char* field;
    const char* submit;
    const char* confirm;
    const char* warning;
    const char* good;  // an address this method takes
};

// GoogleTest finds this by its name and prints the method's name in messages instead of the raw
// bytes of the struct.
void PrintTo(const Method& m, std::ostream* os) { *os << m.name; }

const Method kBkash{"bKash", "selectBkashButton", "bkashNumber", "BkashSubmitButton", "bkashConfirm", "bkashWarning",
                    "+8801712345678"};
const Method kPaypal{"PayPal", "selectPaypalButton", "paypalEmail", "PaypalSubmitButton", "paypalConfirm",
                     "paypalWarning", "rahim.pay@example.com"};

class WithdrawTest : public CoinTest {
protected:
    // A signed-in player with `coins` on the withdrawal screen.
    void OpenWithdraw(std::int32_t coins = 10000) {
        // The order matters: the coins must be stored before the match starts, and they must be at
        // least 10000, or the button opens the dialog and the scene check fails.
        SignIn();
        StoreCoins(coins);
        StartMatch();
        Script("tap withdrawbtn\n");
        ASSERT_EQ(SceneName(), "Withdraw");
    }
    // Choosing a method that is already shown changes nothing, so this can be called again on the
    // same screen. The wait gives the request time to be answered.
    void Submit(const Method& m, const std::string& typed) {
        Script(std::string("tap ") + m.select + "\ntype " + m.field + " " + typed + "\ntap " + m.submit + "\nwait 0.2\n");
    }
    // Gives null when the player has no request, which the tests use to show that nothing was
    // written.
    nlohmann::json Request() { return Json("db Users/" + Uid() + "/withdraw"); }
};

TEST_F(WithdrawTest, TheScreenOpensOnTheChoiceOfMethodAndSwitchesBetweenThem) {
    OpenWithdraw(12340);
    auto state = State();
    EXPECT_TRUE(state["WithdrawOption"]);
    EXPECT_FALSE(state["BkashOption"]);
    EXPECT_FALSE(state["PaypalOption"]);
    EXPECT_EQ(state["coin"], "12340");
    EXPECT_EQ(state["usersid"], "") << "set by the first request";
    Script("tap selectBkashButton\ntype bkashNumber 0171\ntap selectBkashButton\n");
    state = State();
    EXPECT_TRUE(state["BkashOption"]);
    EXPECT_FALSE(state["WithdrawOption"]);
    EXPECT_EQ(state["coinBkash"], "12340");
    EXPECT_EQ(state["bkashNumber"], "0171") << "pressing the shown method changes nothing";
    Script("tap selectPaypalButton\n");
    state = State();
    EXPECT_TRUE(state["PaypalOption"]);
    EXPECT_FALSE(state["BkashOption"]);
    EXPECT_FALSE(state["WithdrawOption"]) << "nothing shows the choice again";
    EXPECT_EQ(state["coinPaypal"], "12340");
    EXPECT_EQ(Show("bkashNumber")["visible"], false);
}

class WithdrawByMethodTest : public WithdrawTest, public ::testing::WithParamInterface<Method> {};

TEST_P(WithdrawByMethodTest, ARequestIsStoredThenTheCoinsAreCleared) {
    const Method& m = GetParam();
    OpenWithdraw(10230);
    Submit(m, m.good);
    const auto state = State();
    EXPECT_EQ(state[m.confirm], "Withdraw Successfull");
    EXPECT_EQ(state[m.warning], "");
    EXPECT_EQ(state["usersid"], Uid());
    // The coins are stored as text, and the whole count is asked for, not a round 10000.
    EXPECT_EQ(Request(), (nlohmann::json{{"number", m.good}, {"coin", "10230"}}));
    // The whole store is emptied, not just the coin entry.
    EXPECT_EQ(Script("store\n"), "{}\n");
    EXPECT_FALSE(StoredOnDisk().contains("coin"));
    EXPECT_EQ(state["coin"], "10230") << "the screen keeps showing what was asked for";
    Script("back\n");
    ASSERT_EQ(SceneName(), "Ludo");
    EXPECT_EQ(State()["coinText"], "0");
}

TEST_P(WithdrawByMethodTest, AnAddressThatCannotBePaidIsRefusedAndNothingIsLost) {
    const Method& m = GetParam();
    OpenWithdraw();
    // Each text fails for both methods: 12345 is too short for a number and has no @, and a@b has
    // no dot in its domain.
    for (const char* typed : {"", "   ", "12345", "someone@", "017 1234 5678", "a@b"}) {
        Submit(m, typed);
        const auto state = State();
        EXPECT_EQ(state[m.confirm], "") << typed;
        EXPECT_NE(state[m.warning], "") << typed;
        EXPECT_EQ(Request(), nullptr) << typed;
        EXPECT_EQ(StoredOnDisk()["coin"], 10000) << typed;
    }
}

TEST_P(WithdrawByMethodTest, AFailedWriteSaysSoAndKeepsEveryCoin) {
    const Method& m = GetParam();
    OpenWithdraw();
    // The failure must be set before the submit that it is to hit. It is spent on that one, so the
    // second submit goes through.
    Script("fail set 14\n");
    Submit(m, m.good);
    const auto state = State();
    EXPECT_EQ(state[m.confirm], "");
    EXPECT_NE(state[m.warning].get<std::string>().find("could not be sent"), std::string::npos) << state[m.warning];
    EXPECT_EQ(Request(), nullptr);
    EXPECT_EQ(StoredOnDisk()["coin"], 10000);
    Submit(m, m.good);  // the service is back
    EXPECT_EQ(State()[m.confirm], "Withdraw Successfull");
}

TEST_P(WithdrawByMethodTest, ARequestStillWaitingIsNeverWrittenOver) {
    const Method& m = GetParam();
    OpenWithdraw();
    Submit(m, m.good);
    const auto first = Request();
    // The first back returns to the match. The second, with the confirmation, leaves it for the
    // menu, so that a new match can start with the new coins.
    Script("back\nback\ntap ConfirmScreenYesButton\n");
    StoreCoins(15000);
    StartMatch();
    Script("tap withdrawbtn\n");
    ASSERT_EQ(SceneName(), "Withdraw");
    // This is a valid number, so only the waiting request can refuse it. In the PayPal run it also
    // shows that a request by one method blocks the other.
    Submit(kBkash, "01799999999");
    const auto state = State();
    EXPECT_EQ(state["bkashConfirm"], "");
    EXPECT_NE(state["bkashWarning"].get<std::string>().find("still waiting"), std::string::npos);
    EXPECT_EQ(Request(), first);
    EXPECT_EQ(StoredOnDisk()["coin"], 15000);
}

INSTANTIATE_TEST_SUITE_P(Methods, WithdrawByMethodTest, ::testing::Values(kBkash, kPaypal),
                         [](const auto& info) {
                             // Test names take the part before Submit, so BkashSubmitButton gives
                             // Bkash.
                             const std::string submit = info.param.submit;
                             return submit.substr(0, submit.find("Submit"));
                         });

TEST_F(WithdrawTest, TheMatchLeftForTheWithdrawalScreenGoesOnAfterIt) {
    SignIn();
    StoreCoins(10000);
    StartMatch();
    Script("dice 6\ntap diceRollButton\nwait 1\ntap redPlayer1Button\nwait 1.6\n");
    const auto before = State();
    ASSERT_EQ(before["redPlayer1Steps"], 1);
    Script("tap withdrawbtn\n");
    ASSERT_EQ(SceneName(), "Withdraw");
    Submit(kBkash, kBkash.good);
    Script("back\nwait 0.1\n");
    const auto after = State();
    ASSERT_EQ(after["scene"], "Ludo");
    EXPECT_EQ(after["redPlayer1Steps"], 1) << "the token that left its yard is still out";
    EXPECT_EQ(after["playerTurn"], before["playerTurn"]);
    EXPECT_EQ(after["coinText"], "0") << "the coins went with the request";
}

TEST_F(WithdrawTest, WithoutAPlayerNothingIsWrittenAndTheCoinsStay) {
    PlayOffline();
    StoreCoins(10000);
    // The scene is loaded directly because the match hides the withdrawal button when nobody is
    // signed in. The wait lets the change of scene happen before the form is used.
    engine().LoadScene("Withdraw");
    Script("wait 0.1\n");
    Submit(kPaypal, kPaypal.good);
    const auto state = State();
    EXPECT_EQ(state["paypalConfirm"], "");
    EXPECT_NE(state["paypalWarning"], "");
    EXPECT_EQ(StoredOnDisk()["coin"], 10000);
}

}  // namespace
