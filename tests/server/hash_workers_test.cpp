#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "server/http/hash_workers.h"
#include "server/core/service.h"
#include "test_server.h"
#include "test_storage.h"

namespace ludo::server {
namespace {

// This binary is also the workers' executable: run with --hash-worker it is one, except that the
// first worker to find the file LUDO_TEST_HANG_FILE names takes it away and then hangs, deaf to
// SIGTERM, as a worker stuck in a hash would.
constexpr const char* kHangFileVariable = "LUDO_TEST_HANG_FILE";

std::string ThisExecutable() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

const service::PasswordCost kQuickCost{1, 8 * 1024};  // libsodium's least: the tests wait on no real hash
// The hung worker's wait, and also all a fresh worker gets to start and answer: a sanitized
// process starting on a machine with every core busy needs more than a few hundred ms.
constexpr std::chrono::milliseconds kGiveUpAfter{3000};

TEST(WorkerProcessHasher, HashesAndChecksLikeTheInProcessHasherFromEveryThread) {
    WorkerProcessHasher workers(LUDO_SERVER_EXE, 2, std::chrono::seconds(60));  // fewer than the threads asking
    auto& local = service::InProcessHasher();
    const service::PasswordCost cost;
    const auto existing = local.Hash("password1", cost).value();  // as stored before workers existed
    auto checks = [&](const std::string& hash, std::string_view password) {
        auto verdict = workers.Verify(hash, password);
        return verdict.ok() && verdict.value();
    };
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const std::string password = "secret-" + std::to_string(t);
            auto made = workers.Hash(password, cost);
            if (!made || !made->starts_with("$argon2id$v=19$m=19456,t=2,")) ++wrong;
            if (!made || !local.Verify(*made, password).value() || !checks(*made, password)) ++wrong;
            if (made && checks(*made, "not-it")) ++wrong;
            if (!checks(existing, "password1") || checks(existing, password)) ++wrong;
            if (!workers.Verify(existing, password).ok()) ++wrong;  // a wrong password is an answer
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
}

// A field of /proc/PID/status, such as "SigBlk".
std::string StatusField(int pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(name + ":")) return line.substr(line.find_first_not_of(" \t", name.size() + 1));
    }
    return "";
}

// Signals 1 to 31 of a signal set in /proc/PID/status; the C library keeps the real-time ones
// above for itself.
unsigned long StandardSignals(int pid, const std::string& name) {
    return std::stoul(StatusField(pid, name).substr(8), nullptr, 16) & 0x7fffffffu;
}

// Gone, or ended and not yet reaped by the hasher.
bool Ended(int pid) {
    const auto state = StatusField(pid, "State");
    return state.empty() || state.starts_with("Z") || state.starts_with("X");
}

TEST(WorkerProcessHasher, AWorkerStartsWithNoSignalBlockedAndEndsOnSigterm) {
    // As in the server, whose threads all block the stop signals but the one that waits for them.
    sigset_t stopSignals, before;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stopSignals, &before);
    const auto pipeBefore = std::signal(SIGPIPE, SIG_IGN);

    WorkerProcessHasher workers(ThisExecutable(), 1, std::chrono::seconds(60));
    ASSERT_TRUE(workers.Hash("password1", kQuickCost).ok());
    const auto ids = workers.IdleWorkerIds();
    ASSERT_EQ(ids.size(), 1u);
    const int pid = ids.front();
    EXPECT_EQ(StandardSignals(pid, "SigBlk"), 0u);
    EXPECT_EQ(StandardSignals(pid, "SigIgn"), 1u << (SIGINT - 1)) << "only SIGINT: the server's own stop handles it";
    EXPECT_EQ(StandardSignals(pid, "SigPnd"), 0u);

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Ended(pid) && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    EXPECT_TRUE(Ended(pid)) << "SIGTERM left the worker running: " << StatusField(pid, "State");

    auto again = workers.Hash("password2", kQuickCost);
    ASSERT_TRUE(again.ok()) << "a fresh worker takes the ended one's place";
    EXPECT_TRUE(service::InProcessHasher().Verify(*again, "password2").value());
    ASSERT_EQ(workers.IdleWorkerIds().size(), 1u);
    EXPECT_NE(workers.IdleWorkerIds().front(), pid);

    std::signal(SIGPIPE, pipeBefore);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

TEST(WorkerProcessHasher, AHashPastItsDeadlineIsGivenUpAndAFreshWorkerAnswersTheNext) {
    testing::TempDir dir;
    const auto hangFile = dir.path() / "hang";
    setenv(kHangFileVariable, hangFile.c_str(), 1);
    const auto stored = service::InProcessHasher().Hash("password1", kQuickCost).value();
    // Each asks once; the error, if any, and whether the answer is right.
    struct Asker {
        std::string name;
        std::function<std::pair<std::optional<service::Error>, bool>(WorkerProcessHasher&)> ask;
    };
    const std::vector<Asker> askers = {
        {"hash",
         [](WorkerProcessHasher& w) -> std::pair<std::optional<service::Error>, bool> {
             auto made = w.Hash("password2", kQuickCost);
             if (!made) return {made.error(), false};
             return {std::nullopt, service::InProcessHasher().Verify(*made, "password2").value()};
         }},
        {"check",
         [&](WorkerProcessHasher& w) -> std::pair<std::optional<service::Error>, bool> {
             auto verdict = w.Verify(stored, "password1");
             if (!verdict) return {verdict.error(), false};
             return {std::nullopt, verdict.value()};
         }},
    };
    for (const auto& asker : askers) {
        const auto deadline = kGiveUpAfter;
        WorkerProcessHasher workers(ThisExecutable(), 1, deadline);
        std::ofstream(hangFile) << "";
        const auto asked = std::chrono::steady_clock::now();
        const auto [error, right] = asker.ask(workers);
        ASSERT_TRUE(error) << asker.name << ": a hung worker's answer is given up, never taken for a wrong password";
        EXPECT_EQ(error->code, service::ErrorCode::Unavailable) << asker.name;
        EXPECT_GE(std::chrono::steady_clock::now() - asked, deadline) << asker.name << ": not before its deadline";
        EXPECT_FALSE(std::filesystem::exists(hangFile)) << asker.name << ": the worker that hung took the file";

        const auto [again, rightAgain] = asker.ask(workers);
        EXPECT_FALSE(again) << asker.name << ": " << again->message;
        EXPECT_TRUE(rightAgain) << asker.name << ": a fresh worker answers";
    }
    unsetenv(kHangFileVariable);
}

TEST(WorkerProcessHasher, ASignInWhoseHashIsGivenUpIsAnsweredUnavailableNotWrongPassword) {
    testing::TempDir dir;
    const auto hangFile = dir.path() / "hang";
    setenv(kHangFileVariable, hangFile.c_str(), 1);
    for (const auto backend : {testing::Backend::Sqlite, testing::Backend::Postgres}) {
        if (const auto why = testing::TestStorage::UnavailableReason(backend); !why.empty()) {
            std::cout << testing::BackendName(backend) << " skipped: " << why << "\n";
            continue;
        }
        testing::TestStorage storage(backend);
        service::ManualClock clock;
        auto settings = testing::TestServiceSettings();
        settings.passwordCost = kQuickCost;
        {
            service::Service signingUp(storage.Open(), clock, settings);
            ASSERT_TRUE(signingUp.accounts().SignUp("slow@example.com", "password1", "", "192.0.2.1").ok());
        }
        WorkerProcessHasher workers(ThisExecutable(), 1, kGiveUpAfter);
        service::Service service(storage.Open(), clock, settings, workers);
        std::ofstream(hangFile) << "";  // the first worker, started for this sign-in, hangs
        auto given = service.accounts().SignIn("slow@example.com", "password1", "192.0.2.1");
        ASSERT_FALSE(given.ok());
        EXPECT_EQ(given.error().code, service::ErrorCode::Unavailable) << given.error().message;
        auto next = service.accounts().SignIn("slow@example.com", "password1", "192.0.2.1");
        EXPECT_TRUE(next.ok()) << testing::BackendName(backend) << ": " << next.error().message;
    }
    unsetenv(kHangFileVariable);
}

}  // namespace
}  // namespace ludo::server

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--hash-worker") {
        const char* hangFile = std::getenv(ludo::server::kHangFileVariable);
        if (hangFile && ::unlink(hangFile) == 0) {
            sigset_t all;
            sigfillset(&all);
            sigprocmask(SIG_BLOCK, &all, nullptr);
            for (;;) pause();
        }
        return ludo::server::RunHashWorker(STDIN_FILENO, STDOUT_FILENO);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
