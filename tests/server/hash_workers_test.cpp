/*
 * Checks that password hashes made through worker processes and those made in process are
 * interchangeable, with four threads sharing two workers so that requests have to wait for one
 * another.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "hash_workers.h"

namespace ludo::server {
namespace {

TEST(WorkerProcessHasher, HashesAndChecksLikeTheInProcessHasherFromEveryThread) {
    WorkerProcessHasher workers(LUDO_SERVER_EXE, 2);  // fewer than the threads asking
    auto& local = service::InProcessHasher();
    const service::PasswordCost cost;
    const auto existing = local.Hash("password1", cost).value();  // as stored before workers existed
    std::vector<std::thread> threads;
    // The threads only count mismatches, and the main thread checks the total after joining them.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const std::string password = "secret-" + std::to_string(t);
            auto made = workers.Hash(password, cost);
            if (!made || !made->starts_with("$argon2id$v=19$m=19456,t=2,")) ++wrong;
            if (!made || !local.Verify(*made, password) || !workers.Verify(*made, password)) ++wrong;
            if (made && workers.Verify(*made, "not-it")) ++wrong;
            // A thread's password is "secret-" and its number, so it can never match the one
            // behind the existing hash. A reply handed to the wrong thread would also show up in
            // these checks.
            if (!workers.Verify(existing, "password1") || workers.Verify(existing, password)) ++wrong;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace ludo::server
