#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ludo::server {

// A fixed number of threads behind a queue of bounded length: work that does not fit is
// refused at once, so a flood is answered "busy" instead of piling up in memory.
class WorkPool {
public:
    WorkPool(std::string name, std::size_t threads, std::size_t maxQueued);
    ~WorkPool();  // runs what is queued, then joins
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // False when the queue is full; the job then never runs.
    bool TrySubmit(std::function<void()> job);
    std::size_t threads() const { return workers_.size(); }

private:
    void Work();

    std::string name_;
    std::size_t maxQueued_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace ludo::server
