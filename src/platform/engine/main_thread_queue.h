#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

// The one way work crosses threads: a worker posts, the main thread runs it at the start
// of the next frame.
class MainThreadQueue {
public:
    void Post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(work));
        posted_.store(true, std::memory_order_release);
    }

    void RunPending() {
        // Most frames find nothing: they take no lock.
        if (!posted_.load(std::memory_order_acquire)) return;
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(pending_);
            posted_.store(false, std::memory_order_relaxed);
        }
        for (auto& work : batch) work();
    }

    bool empty() const { return !posted_.load(std::memory_order_acquire); }

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    std::atomic<bool> posted_{false};
};

}  // namespace engine
