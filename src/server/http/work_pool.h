#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ludo::server {

// A fixed number of threads behind a queue bounded in length and in the bytes its jobs hold (one
// job may always wait): work that does not fit is refused at once, so a flood is answered "busy"
// instead of piling up in memory.
class WorkPool {
public:
    static constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

    WorkPool(std::string name, std::size_t threads, std::size_t maxQueued,
             std::size_t maxQueuedBytes = kUnbounded);
    ~WorkPool();  // runs what is queued, then joins
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // False when the queue is full; the job then never runs. `bytes`: what the job holds while it waits.
    bool TrySubmit(std::function<void()> job, std::size_t bytes = 0);
    std::size_t threads() const { return workers_.size(); }

private:
    void Work();

    std::string name_;
    std::size_t maxQueued_;
    std::size_t maxQueuedBytes_;
    std::mutex mutex_;
    std::condition_variable wake_;
    struct Waiting {
        std::function<void()> job;
        std::size_t bytes;
    };
    std::deque<Waiting> queue_;
    std::size_t queuedBytes_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace ludo::server
