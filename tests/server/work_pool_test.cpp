#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/http/work_pool.h"

namespace ludo::server {
namespace {

// The pool's one thread held in a job until released, so what waits behind it can be counted.
class HeldThread {
public:
    std::function<void()> Job() {
        return [this] {
            std::unique_lock lock(mutex_);
            started_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return released_; });
        };
    }
    void AwaitStart() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return started_; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
    bool released_ = false;
};

TEST(WorkPool, WaitingJobsAreBoundedByTheBytesTheyHold) {
    struct Case {
        std::size_t budget;
        std::vector<std::size_t> sizes;
        std::vector<bool> admitted;
    };
    const std::vector<Case> cases = {
        {100, {40, 40, 20, 1}, {true, true, true, false}},
        {100, {150, 1}, {true, false}},  // one always waits, however large; then nothing fits
        {0, {0, 0, 1}, {true, true, false}},
        {100, {60, 50, 40}, {true, false, true}},  // a smaller one may still fit after a refusal
    };
    for (const auto& c : cases) {
        int admitted = 0;
        for (bool a : c.admitted) admitted += a;
        std::atomic<int> ran{0};
        {
            WorkPool pool("test", 1, WorkPool::kUnbounded, c.budget);
            for (int round = 1; round <= 2; ++round) {
                HeldThread held;
                ASSERT_TRUE(pool.TrySubmit(held.Job(), 1'000'000)) << "the queue is empty: one may always wait";
                held.AwaitStart();  // taken by the thread, it no longer waits
                for (std::size_t i = 0; i < c.sizes.size(); ++i) {
                    EXPECT_EQ(pool.TrySubmit([&ran] { ++ran; }, c.sizes[i]), c.admitted[i])
                        << "budget " << c.budget << ", round " << round << ", job " << i << " of " << c.sizes[i]
                        << " bytes";
                }
                held.Release();
                // Drained, the queue's bytes are free again for the next round.
                while (ran < round * admitted) std::this_thread::yield();
            }
        }
        EXPECT_EQ(ran, 2 * admitted);
    }
}

TEST(WorkPool, TheCountStillBoundsTheQueue) {
    HeldThread held;
    WorkPool pool("test", 1, 2);
    ASSERT_TRUE(pool.TrySubmit(held.Job()));
    held.AwaitStart();
    EXPECT_TRUE(pool.TrySubmit([] {}));
    EXPECT_TRUE(pool.TrySubmit([] {}));
    EXPECT_FALSE(pool.TrySubmit([] {}));
    held.Release();
}

}  // namespace
}  // namespace ludo::server
