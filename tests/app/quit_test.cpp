// Quitting the game while the service has not answered: a quit ends the process at once in every
// scene, whatever online call is under way.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/online_client/session_file.h"
#include "support/quiet_spawn.h"
#include "support/silent_server.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The exit status once the process has ended, or nothing when it is still running at the
// deadline (it is killed then).
std::optional<int> ExitWithin(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST(QuitTest, AQuitDoesNotWaitForTheServiceInAnyScene) {
    const struct {
        const char* what;
        const char* script;
        bool signedIn;  // a sign-in remembered from an earlier run: the match reads the name
    } cases[] = {
        {"the sign-in screen's service check", "tap onlineButton\nquit\n", false},
        {"the service check, the script ending there", "tap onlineButton\n", false},
        {"the match's read of the player's name", "tap offlineButton\ntap TwoPlayersButton\nquit\n", true},
    };
    for (const auto& c : cases) {
        testing_support::SilentServer silent;
        testing_support::TempDir dir;
        const fs::path data = dir.path() / "data";
        fs::create_directories(data);
        if (c.signedIn) {
            const auto problem = online_client::SessionFile(data / "session.json")
                                     .Save({{"u1", "Ann", "ann@example.com"}, "refresh-token", silent.url()});
            ASSERT_TRUE(problem.empty()) << problem;
        }
        const fs::path script = dir.path() / "quit.script";
        std::ofstream(script) << c.script;
        const pid_t pid =
            testing_support::SpawnQuietly({LUDO_BINARY, "--headless", "--network", "on", "--database-url",
                                           silent.url(), "--data-dir", data.string(), "--script", script.string()});
        ASSERT_GT(pid, 0);
        // Well under the 15 s that the call under way waits for its answer; quitting itself
        // takes at most a second, the rest is room for a busy machine to start the game.
        const auto status = ExitWithin(pid, std::chrono::seconds(10));
        ASSERT_TRUE(status.has_value()) << c.what << ": the game was still running 10 s after its quit";
        EXPECT_EQ(*status, 0) << c.what;
    }
}

}  // namespace
