#include <gtest/gtest.h>

#include "support/app_fixture.h"

namespace {

using testing_support::AppTest;

// The main menu reached by Play Offline still leads to the sign-in screen and back.
class MenuSignInTest : public AppTest {
protected:
    void SetUp() override {
        Begin();
        Script("tap offlineButton\n");
        ASSERT_EQ(SceneName(), "MainScene");
    }
    bool Active(const std::string& name) { return Show(name)["active"]; }
};

TEST_F(MenuSignInTest, SignInFromTheOfflineMenuComesBackToTheMenuSignedIn) {
    EXPECT_TRUE(Active("SignInButton"));
    // Leaving the sign-in screen without signing in is the way back to the menu.
    Script("tap SignInButton\nwait 0.1\n");
    EXPECT_EQ(SceneName(), "LoginScene");
    EXPECT_NE(Script("sounds\n").find("buttonAudioSource"), std::string::npos);
    Script("tap PlayOfflineButton\n");
    EXPECT_EQ(SceneName(), "MainScene");
    EXPECT_TRUE(Active("SignInButton"));

    Script("tap SignInButton\nwait 0.1\ntap RegisterOptionButton\ntype usernameRegisterField Nadia\n"
           "type emailRegisterField nadia@example.com\ntype passwordRegisterField long enough\n"
           "tap RegisterButton\nwait 0.2\ntype emailLoginField nadia@example.com\n"
           "type passwordLoginField long enough\ntap LoginButton\nwait 0.2\n");
    EXPECT_EQ(SceneName(), "MainScene");
    EXPECT_FALSE(Active("SignInButton"));
    EXPECT_TRUE(Active("SignOutButton"));
    EXPECT_EQ(Show("signedInText")["text"], "Signed in as Nadia");

    // Signing out offers the sign-in again at once, in the same menu.
    Script("tap SignOutButton\n");
    EXPECT_FALSE(Active("SignOutButton"));
    EXPECT_TRUE(Active("SignInButton"));
    Script("tap SignInButton\nwait 0.1\n");
    EXPECT_EQ(SceneName(), "LoginScene");
}

}  // namespace
