#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace ludo::service {

// Jobs handed in by many threads run in groups on one thread of the queue's own: whatever
// arrived while the last group ran forms the next one (up to `maxGroup`), so one commit can
// serve them all. Each caller waits until the group holding its job has run.
template <class Job>
class BatchQueue {
public:
    // Runs one group; it must not throw, and leaves each job's outcome in the job.
    using RunGroup = std::function<void(const std::vector<Job*>&)>;

    BatchQueue(std::size_t maxGroup, RunGroup run)
        : maxGroup_(maxGroup), run_(std::move(run)), thread_([this] { Serve(); }) {}
    ~BatchQueue() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    BatchQueue(const BatchQueue&) = delete;
    BatchQueue& operator=(const BatchQueue&) = delete;

    // Jobs handed in and not yet taken into a group: what a test waits on to line jobs up.
    std::size_t Waiting() const {
        std::lock_guard lock(mutex_);
        return queue_.size();
    }

    // False, without running it, once the queue is closing.
    bool Run(Job& job) {
        std::promise<void> finished;
        auto done = finished.get_future();
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return false;
            queue_.push_back({&job, std::move(finished)});
        }
        wake_.notify_one();
        done.wait();
        return true;
    }

private:
    struct Entry {
        Job* job;
        // Held by the queue's thread, so it outlives the caller's wake-up: each caller is woken
        // alone, when its own group is done, not every waiting caller whenever any group is.
        std::promise<void> finished;
    };

    void Serve() {
        std::vector<Entry> taken;
        std::vector<Job*> group;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;
                while (!queue_.empty() && taken.size() < maxGroup_) {
                    taken.push_back(std::move(queue_.front()));
                    queue_.pop_front();
                }
            }
            group.clear();
            for (auto& entry : taken) group.push_back(entry.job);
            run_(group);
            for (auto& entry : taken) entry.finished.set_value();
            taken.clear();
        }
    }

    const std::size_t maxGroup_;
    const RunGroup run_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Entry> queue_;
    bool stopping_ = false;
    std::thread thread_;  // last: it starts once the rest exists
};

}  // namespace ludo::service
