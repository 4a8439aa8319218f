#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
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

    // False, without running it, once the queue is closing.
    bool Run(Job& job) {
        Entry entry{&job};
        std::unique_lock lock(mutex_);
        if (stopping_) return false;
        queue_.push_back(&entry);
        wake_.notify_one();
        done_.wait(lock, [&] { return entry.done; });
        return true;
    }

private:
    struct Entry {
        Job* job;
        bool done = false;  // set under the lock, after the job's outcome is final
    };

    void Serve() {
        std::vector<Entry*> taken;
        std::vector<Job*> group;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;
                while (!queue_.empty() && taken.size() < maxGroup_) {
                    taken.push_back(queue_.front());
                    queue_.pop_front();
                }
            }
            group.clear();
            for (auto* entry : taken) group.push_back(entry->job);
            run_(group);
            {
                std::lock_guard lock(mutex_);
                for (auto* entry : taken) entry->done = true;
            }
            taken.clear();
            done_.notify_all();
        }
    }

    const std::size_t maxGroup_;
    const RunGroup run_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Entry*> queue_;
    bool stopping_ = false;
    std::thread thread_;  // last: it starts once the rest exists
};

}  // namespace ludo::service
