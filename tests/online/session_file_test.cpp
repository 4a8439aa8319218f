/*
 * Saves, loads and clears remembered sessions as real files in a temporary directory of each
 * test's own. Save and Clear answer a problem as text, empty when all went well, while Load
 * answers an optional session beside its problem, so a missing file can be told from a bad one.
 * The file holds a refresh token, which is why its rights are checked as well as its content.
 */
#include <gtest/gtest.h>

#include <thread>

#include <sys/stat.h>

#include <fstream>

#include "platform/online_client/session_file.h"
#include "test_storage.h"

namespace online_client {
namespace {

TEST(SessionFile, SavedSessionLoadsBackExactly) {
    ludo::testing::TempDir dir;
    // Nothing here makes "sub", so the save has to create it.
    SessionFile file(dir.path() / "sub" / "session.json");
    EXPECT_FALSE(file.Load().session.has_value()) << "no file: signed out, and no problem reported";
    EXPECT_EQ(file.Load().problem, "");

    // The quote and the backslash in the name have to be escaped in the file and come back
    // unchanged.
    const RememberedSession session{{"id1", "Na\"me\\", "a@b.co"}, "refresh-secret", "embedded"};
    ASSERT_EQ(file.Save(session), "");
    const auto loaded = file.Load();
    ASSERT_TRUE(loaded.session.has_value());
    EXPECT_EQ(loaded.session->user, session.user);
    EXPECT_EQ(loaded.session->refreshToken, "refresh-secret");
    EXPECT_EQ(loaded.session->service, "embedded");

    struct stat info {};
    ASSERT_EQ(stat(file.path().c_str(), &info), 0);
    // The mask drops the file type bits, leaving owner read and write only.
    EXPECT_EQ(info.st_mode & 0777, 0600);

    ASSERT_EQ(file.Clear(), "");
    EXPECT_FALSE(file.Load().session.has_value());
    EXPECT_EQ(file.Clear(), "") << "clearing twice is fine";
}

TEST(SessionFile, ALeftoverTemporaryFileWithWideRightsDoesNotLeak) {
    ludo::testing::TempDir dir;
    SessionFile file(dir.path() / "session.json");
    std::ofstream(dir.path() / "session.json.tmp") << "old";
    // Set explicitly because the umask may have narrowed the rights at creation. An existing file
    // keeps its rights when opened again, so a save that merely reused this one would pass 0666
    // on.
    chmod((dir.path() / "session.json.tmp").c_str(), 0666);
    ASSERT_EQ(file.Save({{"id", "n", "e@x.co"}, "r", "embedded"}), "");
    struct stat info {};
    ASSERT_EQ(stat(file.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);
}

TEST(SessionFile, TwoInstancesSavingAtOnceNeverBreakEachOthersSave) {
    ludo::testing::TempDir dir;
    auto saver = [&](const std::string& id, int& failures) {
        // Each thread has its own instance on the same path, so a lock inside one instance could
        // not keep them apart.
        SessionFile file(dir.path() / "session.json");
        for (int i = 0; i < 200; ++i) {
            if (!file.Save({{id, "n", "e@x.co"}, std::string(2048, 'r'), "embedded"}).empty()) ++failures;
        }
    };
    // One counter per thread, read only after both joins, needs no atomic.
    int failuresA = 0, failuresB = 0;
    std::thread a(saver, "a", std::ref(failuresA));
    std::thread b(saver, "b", std::ref(failuresB));
    a.join();
    b.join();
    EXPECT_EQ(failuresA + failuresB, 0);
    const auto loaded = SessionFile(dir.path() / "session.json").Load();
    ASSERT_TRUE(loaded.session) << loaded.problem;
    // Either may save last; what matters is that one whole session is left, not a mix of two.
    EXPECT_TRUE(loaded.session->user.id == "a" || loaded.session->user.id == "b");
}

TEST(SessionFile, ANameThatIsNotUtf8IsSavedWithReplacementCharacters) {
    ludo::testing::TempDir dir;
    SessionFile file(dir.path() / "session.json");
    ASSERT_EQ(file.Save({{"id", "bad\xFF", "ff\xFF@x.co"}, "r", "embedded"}), "");
    const auto loaded = file.Load();
    ASSERT_TRUE(loaded.session) << loaded.problem;
    // The bad byte alone becomes U+FFFD, and the text around it stays.
    EXPECT_EQ(loaded.session->user.email, "ff\uFFFD@x.co");
}

TEST(SessionFile, SavingIntoAnUnwritablePlaceReportsIt) {
    // /proc takes no new directories even from root, so the save fails whoever runs the test.
    SessionFile file("/proc/ludo-cannot-write-here/session.json");
    EXPECT_NE(file.Save({{"id", "n", "e@x.co"}, "r", "embedded"}), "");
}

}  // namespace
}  // namespace online_client
