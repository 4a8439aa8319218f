/*
 * Sends 200 jobs from each of 32 threads through one BatchQueue and checks that Run returns only
 * after the caller's own job has run, and that no group exceeds 8 jobs.
 */
#include "server/core/batch_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace ludo::service {
namespace {

struct Job {
    int ranInGroup = -1;  // set by the group that ran it
};

TEST(BatchQueueTest, EveryCallerReturnsAfterItsOwnJobRanAndGroupsStayWithinTheirBound) {
    constexpr std::size_t kMaxGroup = 8;
    std::atomic<int> groups{0};
    std::atomic<std::size_t> largest{0};
    BatchQueue<Job> queue(kMaxGroup, [&](const std::vector<Job*>& group) {
        const int n = groups++;
        largest = std::max(largest.load(), group.size());
        for (auto* job : group) job->ranInGroup = n;
        std::this_thread::yield();  // let others queue meanwhile
    });
    std::atomic<int> unfinished{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 32; ++t) {
        callers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                // The job lives on the caller's stack and the group sees only its address, so Run
                // must not return while the group still uses it.
                Job job;
                ASSERT_TRUE(queue.Run(job));
                if (job.ranInGroup < 0) ++unfinished;
            }
        });
    }
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(unfinished, 0);
    EXPECT_LE(largest.load(), kMaxGroup);
    // 6400 jobs in fewer than 6400 groups means that at least one group held two.
    EXPECT_LT(groups.load(), 32 * 200) << "jobs that waited together ran as one group";
}

}  // namespace
}  // namespace ludo::service
