/*
 * Registers and signs in with awkward text through the game's own screens, then compares the
 * fields, the warnings and the stored record with what should have become of that text. Each test
 * runs twice, once against the embedded service and once against a test server over HTTP. The
 * fixture's setup decides which: it starts a server only for the HTTP run, and the drivers made
 * later take its address or fall back to the embedded service.
 */
#include <gtest/gtest.h>

#include "server/sqlite/sqlite_storage.h"
#include "support/sign_in_driver.h"
#include "support/temp_dir.h"
#include "test_server.h"

namespace {

using testing_support::SignInDriver;

enum class Service { Embedded, Http };

std::string Repeat(const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

// Typed text through a real sign-in and registration, against both services: whatever is
// typed, the game stays up, every record is written, and what was stored signs in again.
class TypedTextTest : public ::testing::TestWithParam<Service> {
protected:
    void SetUp() override {
        if (GetParam() == Service::Http)
            server_ = std::make_unique<ludo::testing::TestServer>(
                ludo::service::OpenSqliteStorage(serverDir_.path() / "server.db"), clock_);
    }
    // Each driver gets a data directory of its own, while drivers of one HTTP test share the
    // server. The directories are held by the fixture, so they outlive the drivers, which are
    // locals of the test.
    std::unique_ptr<SignInDriver> Driver() {
        const auto dir = dirs_.emplace_back(std::make_unique<testing_support::TempDir>())->path();
        return std::make_unique<SignInDriver>(dir, server_ ? server_->url() : "embedded");
    }

    testing_support::TempDir serverDir_;
    ludo::service::ManualClock clock_;
    // Members are destroyed in reverse order, so the server goes before the clock and the
    // directory it was built with. Keep it declared after them.
    std::unique_ptr<ludo::testing::TestServer> server_;
    std::vector<std::unique_ptr<testing_support::TempDir>> dirs_;
};

TEST_P(TypedTextTest, LongAndMultiByteTextSignsUpAndInWithItsRecordWritten) {
    const struct {
        const char* what;
        std::string name, email, password;
        std::string storedName, storedEmail;
    } cases[] = {
        {"90 x 日 as the user name", Repeat("日", 90), "nihon@example.com", "long enough", Repeat("日", 90),
         "nihon@example.com"},
        {"86 x € as the password", "Euro", "euro@example.com", Repeat("€", 86), "Euro", "euro@example.com"},
        {"300 x 日 is cut to 256 whole characters", Repeat("日", 300), "cut@example.com", "long enough",
         Repeat("日", 256), "cut@example.com"},
    };
    // The sizes separate bytes from characters. 日 and € take three bytes each in UTF-8, so 90 and
    // 86 of them make 270 and 258 bytes, over 256, yet must pass uncut as characters. Only the 300
    // are shortened, to 256 characters or 768 bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto driver = Driver();
        driver->Register(c.name, c.email, c.password);
        const auto registered = driver->State();
        // Either text is accepted here, because the check that follows demands the complete record
        // in both cases.
        EXPECT_TRUE(registered["warningRegisterText"] == "" || registered["warningRegisterText"] == "Username Set Failed!")
            << registered.dump();
        EXPECT_EQ(driver->OwnRecord(), (nlohmann::json{{"name", c.storedName},
                                                       {"email", c.storedEmail},
                                                       {"userid", driver->app().online().CurrentUser()->id}}));
        driver->SignIn(c.email, c.password);
        EXPECT_EQ(driver->State()["scene"], "MainScene");
    }
}

TEST_P(TypedTextTest, BytesThatAreNotUtf8ArriveAsReplacementCharactersAndTheAccountStaysUsable) {
    auto driver = Driver();
    // The byte 0xFF never occurs in valid UTF-8. The hex escape ends at the @ because that is not
    // a hex digit; a letter from a to f there would be read into it.
    driver->Register("Ff", "ff\xFF@example.com", "long enough");
    const auto registered = driver->State();
    ASSERT_EQ(registered["emailRegisterField"], "ff\uFFFD@example.com");
    const auto user = driver->app().online().CurrentUser();
    // Both outcomes are allowed, but neither may be half done: an account must have its record and
    // let its owner in, and a refusal must be shown on the screen.
    if (user) {
        EXPECT_EQ(driver->OwnRecord()["email"], "ff\uFFFD@example.com") << "the record is written";
        // Types the raw byte again, not the replacement character, so the login field has to turn
        // it into the same address as the register field did.
        driver->SignIn("ff\xFF@example.com", "long enough");
        EXPECT_EQ(driver->State()["scene"], "MainScene") << "and its owner signs in again";
    } else {
        EXPECT_EQ(registered["warningRegisterText"], "Register Failed!") << registered.dump();
    }
}

TEST_P(TypedTextTest, APlayerIsToldWhenTypedTextWasCut) {
    auto driver = Driver();
    driver->Type("emailLoginField", Repeat("a", 300));
    const auto state = driver->State();
    EXPECT_EQ(state["emailLoginField"], Repeat("a", 256));
    EXPECT_EQ(state["warningLoginText"], "Text cut to 256 characters");
}

INSTANTIATE_TEST_SUITE_P(Services, TypedTextTest, ::testing::Values(Service::Embedded, Service::Http),
                         [](const auto& info) { return info.param == Service::Embedded ? "Embedded" : "Http"; });

}  // namespace
