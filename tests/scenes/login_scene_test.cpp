/*
 * Drives the sign-in and registration screen through script commands, as a player would, then
 * reads back the scene's state, the log and the database. Most tests start on the sign-in screen,
 * which LoginSceneTest opens for them; those about the service being down, or about leaving the
 * screen, set the service up first and open the scene themselves. Service answers arrive later
 * than the tap that asks for them, so the scripts wait before a result is read.
 */
#include <gtest/gtest.h>

#include "scenes/main_menu_manager.h"
#include "support/app_fixture.h"
#include "support/sign_in_driver.h"

namespace {

using testing_support::AppTest;

constexpr const char* kAccountRule =
    "An account needs a valid e-mail address and a password of at least 8 characters.";

// The sign-in screen against the real embedded service, on a fresh data directory.
class LoginSceneTest : public AppTest {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on starting
    // at the sign-in screen.
    void SetUp() override {
        Begin();
        Script("tap onlineButton\nwait 0.1\n");
        ASSERT_EQ(SceneName(), "LoginScene");
    }

    // Typing replaces what the field held, so an empty argument clears it. Arguments must not
    // contain a line break, since each line of a script is a command of its own.
    void SignIn(const std::string& email, const std::string& password) {
        Script("type emailLoginField " + email + "\ntype passwordLoginField " + password +
               "\ntap LoginButton\nwait 0.2\n");
    }
    // Starts from the sign-in panel. A successful registration switches back to that panel, so
    // calls can follow one another; after a failure the registration panel is still open.
    void Register(const std::string& name, const std::string& email, const std::string& password) {
        Script("tap RegisterOptionButton\ntype usernameRegisterField " + name + "\ntype emailRegisterField " + email +
               "\ntype passwordRegisterField " + password + "\ntap RegisterButton\nwait 0.2\n");
    }
    nlohmann::json Record(const std::string& uid) { return Json("db Users/" + uid); }
    // Needs a current user, which a registration already provides without a separate sign-in.
    std::string SignedInUid() { return app_.online().CurrentUser().value().id; }
};

TEST_F(LoginSceneTest, ARegistrationStoresTheRecordAndSwitchesBackToTheSignInPanel) {
    // The name holds quotes and two backslashes, characters that JSON has to escape on the way
    // into the record and out again.
    Register("Rahim \"the \\\\ king\"", "rahim@example.com", "correct horse");
    const auto state = State();
    EXPECT_EQ(state["warningRegisterText"], "");
    EXPECT_EQ(state["confirmRegisterText"], "Registration Successfull");
    EXPECT_TRUE(state["loginoption"]);
    EXPECT_FALSE(state["registeroption"]);
    const auto uid = SignedInUid();
    // The whole object is compared, so an extra field in the record fails as well as a wrong one.
    EXPECT_EQ(Record(uid), (nlohmann::json{{"name", "Rahim \"the \\\\ king\""}, {"email", "rahim@example.com"}, {"userid", uid}}))
        << "quotes and backslashes come back unchanged, and userid is the node's key";
}

TEST_F(LoginSceneTest, SignInFailuresShowTheirTextsAndASuccessLoadsTheMenu) {
    Register("Karim", "karim@example.com", "secret-pass");
    const struct {
        const char* email;
        const char* password;
        const char* fault;  // a failure the service stands in for, or nullptr for the real one
        const char* shown;
    } cases[] = {
        {"karim@example.com", "wrong-pass", nullptr, "Wrong Password"},
        {"nobody@example.com", "secret-pass", nullptr, "Account does not exist"},
        {"not-an-address", "secret-pass", nullptr, "Invalid Email"},
        {"", "secret-pass", nullptr, "Missing Email"},
        {"karim@example.com", "", nullptr, "Missing Password"},
        {"karim@example.com", "secret-pass", "fail signIn 17", "Login Failed!"},
    };
    for (const auto& c : cases) {
        // A scripted failure is used up by one call: the last row's credentials are refused here
        // and accepted after the loop.
        if (c.fault) Script(std::string(c.fault) + "\n");
        SignIn(c.email, c.password);
        const auto state = State();
        EXPECT_EQ(state["scene"], "LoginScene") << c.shown;
        EXPECT_EQ(state["warningLoginText"], c.shown);
        EXPECT_EQ(state["confirmLoginText"], "") << "a failure leaves the confirmation as it was";
    }
    // The log is read before the successful sign-in, so this warning stems from the failures
    // above.
    EXPECT_NE(Script("log\n").find("[warning] Failed to register task with"), std::string::npos);
    SignIn("karim@example.com", "secret-pass");
    EXPECT_EQ(SceneName(), "MainScene");
    EXPECT_NE(Script("log\n").find("[info] User signed in successfully: Karim (karim@example.com)"), std::string::npos);
}

TEST_F(LoginSceneTest, RegistrationFailuresShowTheirTextsAndWriteNoRecord) {
    Register("First", "taken@example.com", "long enough");
    // The first registration switched back to the sign-in panel. Opening the other panel once is
    // enough for the loop, because a refused registration leaves it open.
    Script("tap RegisterOptionButton\n");
    const struct {
        const char* name;
        const char* email;
        const char* password;
        const char* fault;
        const char* shown;
        const char* rule;  // the second line under the warning
    } cases[] = {
        {"", "fresh@example.com", "long enough", nullptr, "Missing Username", ""},
        {"Second", "taken@example.com", "long enough", nullptr, "Email Already In Use", ""},
        {"Second", "fresh@example.com", "short", nullptr, "Weak Password", "A password needs at least 8 characters."},
        {"Second", "", "long enough", nullptr, "Missing Email", ""},
        {"Second", "fresh@example.com", "", nullptr, "Missing Password", ""},
        {"Second", "fresh@example.com", "long enough", "fail createAccount 99", "Register Failed!", kAccountRule},
        {"Second", "not-an-address", "long enough", nullptr, "Register Failed!", kAccountRule},
        // Seven characters are one too few; eight are enough (the next row's account is made).
        {"Second", "fresh@example.com", "1234567", nullptr, "Weak Password", "A password needs at least 8 characters."},
    };
    for (const auto& c : cases) {
        if (c.fault) Script(std::string(c.fault) + "\n");
        // The fields are typed directly, as Register would first tap the button that opens the
        // panel.
        Script(std::string("type usernameRegisterField ") + c.name + "\ntype emailRegisterField " + c.email +
               "\ntype passwordRegisterField " + c.password + "\ntap RegisterButton\nwait 0.2\n");
        const auto state = State();
        EXPECT_EQ(state["warningRegisterText"], c.shown);
        EXPECT_TRUE(state["registeroption"]) << c.shown;
        // A Weak Password row is followed by a Missing Email row that expects no rule, so a line
        // left over from the previous try would fail here.
        EXPECT_EQ(Show("registerRuleText")["text"], c.rule) << c.shown;
    }
    // Only the first registration reached the database.
    EXPECT_EQ(Json("db Users").size(), 1u);
    // Name and e-mail are still in their fields from the last row; the eight-character password
    // alone turns the refusal into a success.
    Script("type passwordRegisterField 12345678\ntap RegisterButton\nwait 0.2\n");
    EXPECT_EQ(State()["confirmRegisterText"], "Registration Successfull");
    EXPECT_EQ(Show("registerRuleText")["text"], "") << "a new try clears the rule of the last";
}

TEST_F(LoginSceneTest, ANameWithControlOrTextDirectionCharactersIsRefusedBeforeAnAccountIsMade) {
    Script("tap RegisterOptionButton\n");
    const struct {
        // A std::string with an explicit length, because a const char* would end at the embedded
        // zero: n, u, l, the zero and x make five.
        std::string name;
        const char* why;
    } cases[] = {
        {"Ra\u202Ehim", "it holds a text-direction character (U+202E)"},
        {"Ra\u2067him\u2069", "it holds a text-direction character (U+2067)"},
        {std::string("nul\0x", 5), "it holds a control character (U+0000)"},
        {"bell\x07", "it holds a control character (U+0007)"},
        {"c1\u0085", "it holds a control character (U+0085)"},
    };
    // The e-mail and password would pass on their own, so the name is the sole reason for the
    // refusal.
    for (const auto& c : cases) {
        Script("type usernameRegisterField " + c.name +
               "\ntype emailRegisterField odd@example.com\ntype passwordRegisterField long enough\n"
               "tap RegisterButton\nwait 0.2\n");
        const auto state = State();
        EXPECT_EQ(state["warningRegisterText"], "Username Set Failed!") << c.why;
        EXPECT_TRUE(state["registeroption"]) << c.why;
        // The log keeps earlier entries, but each row names a different code point, so an older
        // line cannot satisfy a later row.
        EXPECT_NE(Script("log\n").find("[warning] The user name cannot be used: " + std::string(c.why)),
                  std::string::npos)
            << c.why;
    }
    EXPECT_EQ(Json("db Users").size(), 0u) << "no record, and no account either:";
    // The e-mail and password are left over from the loop. Had one of those tries made an account,
    // this one would end in Email Already In Use.
    Script("type usernameRegisterField Rahim\ntap RegisterButton\nwait 0.2\n");
    EXPECT_EQ(State()["confirmRegisterText"], "Registration Successfull") << "the address is still free";
}

TEST_F(LoginSceneTest, ANameIsCountedInCharactersAsTheFieldAndTheServiceAgree) {
    std::string cjk;
    // Each character takes three bytes in UTF-8. Counted in bytes the name would exceed the limit
    // of 256; counted in characters it is well within it.
    for (int i = 0; i < 90; ++i) cjk += "\u5B57";  // 270 bytes
    Register(cjk, "cjk@example.com", "long enough");
    const auto state = State();
    EXPECT_EQ(state["warningRegisterText"], "");
    EXPECT_EQ(state["confirmRegisterText"], "Registration Successfull");
    EXPECT_EQ(app_.online().CurrentUser().value().displayName, cjk);
    EXPECT_EQ(Record(SignedInUid())["name"], cjk);
    // The field takes as many characters as the service: the longest name it lets through is stored.
    std::string longest;
    // Of the 300 characters typed, 256 remain, which is 768 bytes in the checks below. The empty
    // warning shows that the service accepts what the field let through.
    for (int i = 0; i < 300; ++i) longest += "\u5B57";
    Register(longest, "longest@example.com", "long enough");
    EXPECT_EQ(State()["warningRegisterText"], "");
    EXPECT_EQ(app_.online().CurrentUser().value().displayName.size(), 256u * 3);
    EXPECT_EQ(Record(SignedInUid())["name"].get<std::string>().size(), 256u * 3);
}

TEST_F(LoginSceneTest, AFailedDisplayNameStillStoresTheTypedNameAndKeepsThePanels) {
    // The account is made before the display name is set, so this failure leaves a signed-in user
    // whose record can still be looked up.
    Script("fail updateDisplayName 5\n");
    Register(" ", "blank@example.com", "long enough");
    const auto state = State();
    EXPECT_EQ(state["warningRegisterText"], "Username Set Failed!");
    EXPECT_TRUE(state["registeroption"]);
    EXPECT_EQ(Record(SignedInUid())["name"], " ") << "a name of one blank counts as a name";
}

TEST_F(LoginSceneTest, ARememberedSignInLeadsPastTheSignInScreenAfterARestart) {
    Register("Mina", "mina@example.com", "long enough");
    SignIn("mina@example.com", "long enough");
    ASSERT_EQ(SceneName(), "MainScene");
    // The restart is a second App on the same data directory, so what it knows of the sign-in has
    // to come from what was stored there.
    app::App restarted(AppSettings(dir_.path()));
    restarted.engine().log().SetEcho(false);
    restarted.engine().network().Override(true);
    restarted.Begin();
    std::ostringstream out;
    // The second app needs its own runner, with the online commands added, before a script can
    // drive it.
    app::ScriptRunner runner(restarted.engine(), out);
    app::AddOnlineCommands(runner, restarted.engine(), restarted.online());
    // No credentials are typed: the tap alone has to end in the menu.
    std::istringstream script("tap onlineButton\nstate\n");
    std::ostringstream errors;
    ASSERT_EQ(runner.Run(script, errors), 0) << errors.str();
    EXPECT_NE(out.str().find("\"scene\":\"MainScene\""), std::string::npos) << out.str();
}

TEST_F(LoginSceneTest, TheMatchGreetsASignedInPlayerByTheStoredName) {
    // With the display name refused, the typed name exists in the record alone, so the greeting
    // shows which of the two the match reads.
    Script("fail updateDisplayName 5\n");
    Register("Stored Name", "greet@example.com", "long enough");
    // The scene is loaded directly, without the menu that would set the number of players, so it
    // is set by hand. The value is shared by the whole process and outlives this test.
    scenes::MainMenuManager::howManyPlayers = 2;
    engine().LoadSceneNow("Ludo");
    Script("wait 0.2\n");
    const auto state = State();
    EXPECT_EQ(state["uid"], SignedInUid());
    EXPECT_EQ(state["nameText"], "Stored Name") << "the record's name, not the service's display name";
}

TEST_F(LoginSceneTest, AStoredNameTooLongForItsLabelIsCutWithAnEllipsis) {
    // 256 characters is the longest name the field lets through, and W is a wide letter, so the
    // label is sure to overflow.
    const std::string name(256, 'W');
    Register(name, "long@example.com", "long enough");
    scenes::MainMenuManager::howManyPlayers = 2;
    engine().LoadSceneNow("Ludo");
    Script("wait 0.2\n");
    const std::string shown = State()["nameText"];
    // size() counts bytes, and the ellipsis alone takes three of them.
    EXPECT_TRUE(shown.ends_with("\u2026")) << shown;
    EXPECT_LT(shown.size(), 40u) << "what fits the label beside the board";
}

// Has no SetUp of its own, so each test decides the state of the service before the sign-in scene
// loads.
class LoginSceneNotReadyTest : public AppTest {};

TEST_F(LoginSceneNotReadyTest, ACheckThatEndsAfterTheSceneHasGoneFindsNothingToWriteInto) {
    Begin();
    engine().LoadSceneNow("LoginScene");
    engine().LoadSceneNow("MainScene");  // before any frame: the check's answer is still to come
    Script("wait 0.2\n");
    EXPECT_EQ(SceneName(), "MainScene");
    // That line would show that the check had gone on to set up the client for a scene that is no
    // longer there.
    EXPECT_EQ(Script("log\n").find("Setting up the authentication client"), std::string::npos);
}

TEST_F(LoginSceneNotReadyTest, APressBeforeTheServiceIsReadySaysSoAndTheCheckIsLogged) {
    Begin();
    // The outage must be in place before the tap, because the scene asks the service as it opens.
    Script("service unavailable 3\ntap onlineButton\nwait 0.1\n");
    ASSERT_EQ(SceneName(), "LoginScene");
    Script("type emailLoginField a@example.com\ntype passwordLoginField long enough\ntap LoginButton\nwait 0.2\n");
    const auto state = State();
    // The code given to the script reaches the scene's state here and the log below.
    EXPECT_EQ(state["dependencyStatus"], 3);
    EXPECT_EQ(state["warningLoginText"], "Not connected to the service yet, try again");
    EXPECT_EQ(state["scene"], "LoginScene");
    EXPECT_NE(Script("log\n").find("[error] Could not resolve all account service dependencies: 3"), std::string::npos);
}

}  // namespace

namespace {

// Starts in the menu, where the sign-out button is, and reaches the sign-in screen by script.
class SignOutTest : public testing_support::AppTest {};

TEST_F(SignOutTest, ASignedInPlayerCanSignOutFromTheMenuAndIsAskedToSignInAgain) {
    Begin();
    // Registers and then signs in, as a registration alone stays on the sign-in screen and does
    // not load the menu.
    Script("tap onlineButton\ntap RegisterOptionButton\ntype usernameRegisterField Ayesha\n"
           "type emailRegisterField ayesha@example.com\ntype passwordRegisterField long enough\n"
           "tap RegisterButton\nwait 0.2\ntype emailLoginField ayesha@example.com\n"
           "type passwordLoginField long enough\ntap LoginButton\nwait 0.2\n");
    ASSERT_EQ(SceneName(), "MainScene");
    EXPECT_EQ(Show("signedInText")["text"], "Signed in as Ayesha");
    Script("tap SignOutButton\n");
    // Both sides are checked: the menu hides the button, and the service has no current user left.
    EXPECT_FALSE(Show("SignOutButton")["visible"]);
    EXPECT_FALSE(app_.online().CurrentUser().has_value());
}

}  // namespace

namespace {

// Uses no app fixture, because the data directory has to be spoilt before the service first opens
// it.
TEST(LoginSceneServiceCheck, AFailedCheckIsLoggedWithItsReason) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "online.db");  // the database cannot be opened
    testing_support::SignInDriver driver(dir.path(), "embedded");
    const std::string log = driver.Run("log\n");
    const auto at = log.find("[error] Could not resolve all account service dependencies: 2 (");
    // ASSERT, because the position is used for the arithmetic below.
    ASSERT_NE(at, std::string::npos) << log;
    // Measures the log line from the match to its end. It must be longer than the same text with
    // empty brackets, so a missing reason fails whatever its wording would be.
    EXPECT_GT(log.find('\n', at) - at, std::string("[error] Could not resolve all account service dependencies: 2 ()").size())
        << "the reason is there: " << log.substr(at);
}

}  // namespace

namespace {

// Like the tests above that begin with the service down, these script the outage before opening
// the scene.
class LoginSceneWayOutTest : public testing_support::AppTest {};

TEST_F(LoginSceneWayOutTest, APressReasksTheServiceSoTheScreenRecoversWhenItComesUp) {
    Begin();
    Script("service unavailable 3\ntap onlineButton\nwait 0.1\n");
    // No wait follows this tap, so the notice shown while the question is still open can be read;
    // the wait below lets the answer arrive.
    Script("tap LoginButton\n");
    EXPECT_EQ(State()["warningLoginText"], "Not connected to the service yet, asking it again...");
    Script("wait 0.2\n");
    EXPECT_EQ(State()["warningLoginText"], "Not connected to the service yet, try again") << "still down";
    // The fields are still empty, yet no Missing Email appears: a press while the service is down
    // asks it again and does not try to sign in.
    Script("service ready\ntap LoginButton\nwait 0.2\n");
    const auto state = State();
    EXPECT_EQ(state["warningLoginText"], "") << "the service is up: the notice goes";
    EXPECT_TRUE(state["auth"]);
    Script("type emailLoginField nobody@example.com\ntype passwordLoginField long enough\ntap LoginButton\nwait 0.2\n");
    // This text needs an answer from the service itself, so it shows that requests go through
    // after the recovery.
    EXPECT_EQ(State()["warningLoginText"], "Account does not exist") << "and sign-in works";
}

TEST_F(LoginSceneWayOutTest, TheSignInScreenLeadsToTheMenuToPlayOfflineAndRegistrationLeadsBack) {
    Begin();
    // The service stays down for the whole test, so the way to the menu must not depend on it.
    Script("service unavailable 2\ntap onlineButton\nwait 0.1\nback\n");
    EXPECT_EQ(SceneName(), "LoginScene") << "the Back key stays unhandled";
    Script("tap RegisterOptionButton\ntap LoginOptionButton\n");
    EXPECT_TRUE(State()["loginoption"]);
    EXPECT_FALSE(State()["registeroption"]);
    Script("tap PlayOfflineButton\n");
    EXPECT_EQ(SceneName(), "MainScene");
    // The Back key changes nothing in the menu either.
    Script("back\n");
    EXPECT_EQ(SceneName(), "MainScene");
}

}  // namespace
