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
#include "server_process.h"
#include "support/quiet_spawn.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kKills = 40;
constexpr int kAtOnce = 4;

std::string SignUp(const std::string& email) {
    return "tap onlineButton\nwait 0.1\ntap RegisterOptionButton\ntype usernameRegisterField Rahim\n"
           "type emailRegisterField " + email + "\ntype passwordRegisterField correct horse\ntap RegisterButton\n"
           "wait 0.2\ntype emailLoginField " + email + "\ntype passwordLoginField correct horse\ntap LoginButton\n"
           "wait 0.2\nquit\n";
}
// A kill in the middle of a token refresh can leave the player signed out (the device kept the
// old token): the player then signs in again, which is no matter of the coins.
std::string SignIn(const std::string& email) {
    return "tap onlineButton\nwait 0.1\ntype emailLoginField " + email +
           "\ntype passwordLoginField correct horse\ntap LoginButton\nwait 0.2\nquit\n";
}
const char* kProbe = "tap onlineButton\nwait 0.1\nstate\nquit\n";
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

enum class Service { Embedded, Server };

// The game on its embedded service, or on a ludo-server, which keeps the coin ledger.
struct Trials {
    Service service;
    fs::path dir;
    std::unique_ptr<ludo::testing::ServerProcess> server;
    fs::path serverDb;

    std::vector<std::string> Game(const fs::path& data, const fs::path& script) const {
        std::vector<std::string> args{LUDO_BINARY, "--headless", "--data-dir", data.string(), "--script", script.string()};
        if (server) args.insert(args.end(), {"--database-url", "http://127.0.0.1:" + std::to_string(server->port())});
        return args;
    }
    fs::path Script(const std::string& name, const std::string& text) const {
        const auto file = dir / (name + ".script");
        std::ofstream(file) << text;
        return file;
    }
    // A player signed in with 10000 coins on the device and, on a server, as many in its ledger.
    std::string NewPlayer(const fs::path& data, const std::string& email) const {
        if (server) {
            // Sign-ups are limited per address: each player comes from one of its own, through the
            // trusted loopback proxy, and then signs in on the game.
            auto client = server->Client();
            const auto from = "10.0." + std::to_string(std::hash<std::string>{}(email) % 250) + "." +
                              std::to_string(email.size());
            client.Post("/v1/accounts/signup", {{"X-Forwarded-For", from}},
                        json{{"email", email}, {"password", "correct horse"}, {"displayName", "Rahim"}}.dump(),
                        "application/json");
            ludo::testing::RunCommand(Game(data, Script("signin-" + email, SignIn(email))));
        } else {
            ludo::testing::RunCommand(Game(data, Script("signup-" + email, SignUp(email))));
        }
        std::ofstream(data / "preferences.json") << R"({"coin": 10000})";
        const auto session = json::parse(ReadFile(data / "session.json"), nullptr, false);
        const std::string uid = session.is_object() ? session.value("userId", "") : "";
        if (server) {
            ludo::testing::RunCommand({LUDO_SERVER_EXE, "coins", "grant", uid, "10000", "--reason", "test",
                                       "--storage", serverDb.string()});
        }
        return uid;
    }
    // The waiting requests, in whichever database holds them.
    json Requests(const fs::path& data) const {
        const auto db = server ? serverDb : data / "online.db";
        return json::parse(
            ludo::testing::RunCommand({LUDO_SERVER_EXE, "payouts", "list", "--json", "--storage", db.string()}).out,
            nullptr, false);
    }
};

// The last line a script printed: its final `state`.
json FinalState(const std::string& out) {
    const auto at = out.rfind('\n', out.size() - 2);
    return json::parse(at == std::string::npos ? out : out.substr(at + 1), nullptr, false);
}

class WithdrawKillTest : public ::testing::TestWithParam<Service> {};

TEST_P(WithdrawKillTest, ASubmitKilledAtAnyMomentEndsWithOneRequestAndTheCoinsClearedOnce) {
    testing_support::TempDir dir;
    Trials setup{GetParam(), dir.path(), nullptr, dir.path() / "server.db"};
    if (GetParam() == Service::Server)
        setup.server = std::make_unique<ludo::testing::ServerProcess>(
            LUDO_SERVER_EXE, setup.serverDb.string(), std::vector<std::string>{"--trusted-proxies", "127.0.0.1"});
    const auto probe = setup.Script("probe", kProbe);
    const auto open = setup.Script("open", kOpenMatch);
    const auto submit = setup.Script("submit", kSubmit);

    // How long a whole submit takes here; the kills fall across it.
    const auto timing = dir.path() / "timing";
    setup.NewPlayer(timing, "timing@example.com");
    const auto started = std::chrono::steady_clock::now();
    const auto whole = ludo::testing::RunCommand(setup.Game(timing, submit));
    const auto runMicros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count() + 1;
    ASSERT_EQ(FinalState(whole.out)["bkashConfirm"], "Withdraw Successfull") << whole.out << whole.err;

    std::atomic<int> next{0}, askedAgain{0};
    std::vector<std::string> failures(kKills);
    auto trial = [&](int k) {
        const auto data = dir.path() / ("kill" + std::to_string(k));
        const std::string email = "p" + std::to_string(k) + "@example.com";
        const auto uid = setup.NewPlayer(data, email);
        std::mt19937 moments(static_cast<unsigned>(k));
        const pid_t game = testing_support::SpawnQuietly(setup.Game(data, submit));
        if (game <= 0) return failures[k] = "cannot start the game", void();
        std::this_thread::sleep_for(std::chrono::microseconds(moments() % static_cast<unsigned>(runMicros)));
        kill(game, SIGKILL);
        testing_support::Reap(game);

        // The player comes back (signing in again if need be) and, with the coins still on the
        // device, asks again.
        if (FinalState(ludo::testing::RunCommand(setup.Game(data, probe)).out)["scene"] == "LoginScene")
            ludo::testing::RunCommand(setup.Game(data, setup.Script("signin-" + email, SignIn(email))));
        const auto opened = ludo::testing::RunCommand(setup.Game(data, open));
        if (opened.exitStatus != 0) return failures[k] = "the game does not start again: " + opened.err, void();
        if (FinalState(opened.out)["coin"] != 0) {
            ++askedAgain;
            auto again = ludo::testing::RunCommand(setup.Game(data, submit));
            if (FinalState(again.out)["User"] == "") {
                ludo::testing::RunCommand(setup.Game(data, setup.Script("signin-" + email, SignIn(email))));
                again = ludo::testing::RunCommand(setup.Game(data, submit));
            }
            const auto state = FinalState(again.out);
            if (state["bkashConfirm"] != "Withdraw Successfull")
                return failures[k] = "the second submit did not end as sent: " + again.out, void();
        }
        const auto stored = json::parse(ReadFile(data / "preferences.json"), nullptr, false);
        if (!stored.is_object() || stored.value("coin", 0) != 0)
            failures[k] = "the coins are still on the device: " + stored.dump();
        int requests = 0;
        for (const auto& request : setup.Requests(data)) {
            if (request.value("userId", "") != uid) continue;
            ++requests;
            if (request["coin"] != "10000") failures[k] += "a request for " + request["coin"].dump();
        }
        if (requests != 1) failures[k] += "not one request but " + std::to_string(requests);
        if (setup.server) {
            const auto coins = json::parse(
                ludo::testing::RunCommand({LUDO_SERVER_EXE, "coins", "show", uid, "--storage", setup.serverDb.string()})
                    .out,
                nullptr, false);
            if (coins != json{{"confirmed", 0}, {"held", 10000}, {"paid", 0}})
                failures[k] += "the ledger holds otherwise: " + coins.dump();
        }
    };
    std::vector<std::thread> workers;
    for (int w = 0; w < kAtOnce; ++w) {
        workers.emplace_back([&] {
            for (int k; (k = next++) < kKills;) trial(k);
        });
    }
    for (auto& w : workers) w.join();
    RecordProperty("askedAgain", askedAgain.load());  // kills that left the coins on the device
    for (int k = 0; k < kKills; ++k) EXPECT_EQ(failures[k], "") << "kill " << k;
}

INSTANTIATE_TEST_SUITE_P(Services, WithdrawKillTest, ::testing::Values(Service::Embedded, Service::Server),
                         [](const auto& info) { return info.param == Service::Server ? "Server" : "Embedded"; });

}  // namespace
