// A withdrawal submit killed with SIGKILL at random moments, then tried again by the player:
// every run ends with the one request stored and the device's coins cleared, never one without
// the other.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "run_command.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kKills = 40;
constexpr int kAtOnce = 4;

const char* kSignUp =
    "tap onlineButton\nwait 0.1\ntap RegisterOptionButton\ntype usernameRegisterField Rahim\n"
    "type emailRegisterField rahim@example.com\ntype passwordRegisterField correct horse\ntap RegisterButton\n"
    "wait 0.2\ntype emailLoginField rahim@example.com\ntype passwordLoginField correct horse\ntap LoginButton\n"
    "wait 0.2\nquit\n";
// A kill in the middle of a token refresh can leave the player signed out (the device kept the
// old token): the player then signs in again, which is no matter of the coins.
const char* kSignIn =
    "tap onlineButton\nwait 0.1\ntype emailLoginField rahim@example.com\ntype passwordLoginField correct horse\n"
    "tap LoginButton\nwait 0.2\nquit\n";
const char* kOpenMatch = "tap onlineButton\nwait 0.1\ntap FourPlayersButton\nstate\nquit\n";
const char* kSubmit =
    "tap onlineButton\nwait 0.1\ntap FourPlayersButton\ntap withdrawbtn\ntap selectBkashButton\n"
    "type bkashNumber 01712345678\ntap BkashSubmitButton\nwait 0.5\nstate\nquit\n";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Game(const fs::path& data, const fs::path& script) {
    return {LUDO_BINARY, "--headless", "--data-dir", data.string(), "--script", script.string()};
}

pid_t Spawn(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void Reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The last line a script printed: its final `state`.
json FinalState(const std::string& out) {
    const auto at = out.rfind('\n', out.size() - 2);
    return json::parse(at == std::string::npos ? out : out.substr(at + 1), nullptr, false);
}

TEST(WithdrawKillTest, ASubmitKilledAtAnyMomentEndsWithOneRequestAndTheCoinsClearedOnce) {
    testing_support::TempDir dir;
    for (const auto& [name, text] : {std::pair{"signup", kSignUp}, {"signin", kSignIn}, {"open", kOpenMatch}, {"submit", kSubmit}})
        std::ofstream(dir.path() / (std::string(name) + ".script")) << text;

    // A player signed in with 10000 coins, copied for every trial.
    const auto seed = dir.path() / "seed";
    fs::create_directories(seed);
    ASSERT_EQ(ludo::testing::RunCommand(Game(seed, dir.path() / "signup.script")).exitStatus, 0);
    std::ofstream(seed / "preferences.json") << R"({"coin": 10000})";

    // How long a whole submit takes here; the kills fall across it.
    const auto timing = dir.path() / "timing";
    fs::copy(seed, timing, fs::copy_options::recursive);
    const auto started = std::chrono::steady_clock::now();
    const auto whole = ludo::testing::RunCommand(Game(timing, dir.path() / "submit.script"));
    const auto runMicros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count() + 1;
    ASSERT_EQ(FinalState(whole.out)["bkashConfirm"], "Withdraw Successfull") << whole.out << whole.err;

    std::atomic<int> next{0};
    std::vector<std::string> failures(kKills);
    auto trial = [&](int k) {
        const auto data = dir.path() / ("kill" + std::to_string(k));
        fs::copy(seed, data, fs::copy_options::recursive);
        std::mt19937 moments(static_cast<unsigned>(k));
        const pid_t game = Spawn(Game(data, dir.path() / "submit.script"));
        if (game <= 0) return failures[k] = "cannot start the game", void();
        std::this_thread::sleep_for(std::chrono::microseconds(moments() % static_cast<unsigned>(runMicros)));
        kill(game, SIGKILL);
        Reap(game);

        // The player comes back: with the coins still on the device, asks again.
        const auto opened = ludo::testing::RunCommand(Game(data, dir.path() / "open.script"));
        if (opened.exitStatus != 0) return failures[k] = "the game does not start again: " + opened.err, void();
        if (FinalState(opened.out)["coin"] != 0) {
            auto again = ludo::testing::RunCommand(Game(data, dir.path() / "submit.script"));
            if (FinalState(again.out)["User"] == "") {
                ludo::testing::RunCommand(Game(data, dir.path() / "signin.script"));
                again = ludo::testing::RunCommand(Game(data, dir.path() / "submit.script"));
            }
            const auto state = FinalState(again.out);
            if (state["bkashConfirm"] != "Withdraw Successfull")
                return failures[k] = "the second submit did not end as sent: " + again.out, void();
        }
        const auto stored = json::parse(ReadFile(data / "preferences.json"), nullptr, false);
        if (!stored.is_object() || stored.value("coin", 0) != 0)
            failures[k] = "the coins are still on the device: " + stored.dump();
        const auto listed = ludo::testing::RunCommand(
            {LUDO_SERVER_EXE, "payouts", "list", "--json", "--storage", (data / "online.db").string()});
        const auto requests = json::parse(listed.out, nullptr, false);
        if (!requests.is_array() || requests.size() != 1 || requests[0]["coin"] != "10000")
            failures[k] += "not the one request: " + listed.out + listed.err;
    };
    std::vector<std::thread> workers;
    for (int w = 0; w < kAtOnce; ++w) {
        workers.emplace_back([&] {
            for (int k; (k = next++) < kKills;) trial(k);
        });
    }
    for (auto& w : workers) w.join();
    for (int k = 0; k < kKills; ++k) EXPECT_EQ(failures[k], "") << "kill " << k;
}

}  // namespace
