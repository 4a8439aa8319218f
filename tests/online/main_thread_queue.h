#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace ludo::testing {

// Stands in for the engine's main-thread queue: work posted from any thread runs only when
// the test thread pumps it.
class MainThreadQueue {
public:
    void Post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }

    std::function<void(std::function<void()>)> Dispatcher() {
        return [this](std::function<void()> work) { Post(std::move(work)); };
    }

    // Runs posted work until `done` holds; false after `timeout` without it.
    template <class Predicate>
    bool PumpUntil(Predicate done, std::chrono::seconds timeout = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (!RunOne()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    bool RunOne() {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) return false;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
        return true;
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace ludo::testing
