/*
 * Runs submitted jobs on a fixed set of threads. TrySubmit queues a job and wakes one worker; Work
 * takes jobs in order, and mutex_ guards the queue, its byte count and stopping_.
 */
#include "work_pool.h"

#include <pthread.h>

namespace ludo::server {

WorkPool::WorkPool(std::string name, std::size_t threads, std::size_t maxQueued, std::size_t maxQueuedBytes)
    : name_(std::move(name)), maxQueued_(maxQueued), maxQueuedBytes_(maxQueuedBytes) {
    for (std::size_t i = 0; i < threads; ++i) {
        workers_.emplace_back([this] { Work(); });
        // Linux refuses thread names longer than 15 characters plus the terminating NUL.
        pthread_setname_np(workers_.back().native_handle(), name_.substr(0, 15).c_str());
    }
}

WorkPool::~WorkPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_) worker.join();
}

bool WorkPool::TrySubmit(std::function<void()> job, std::size_t bytes) {
    {
        std::lock_guard lock(mutex_);
        // However large, one job may always wait, so a budget smaller than one job still lets work through.
        const bool fits =
            queue_.empty() || (queuedBytes_ <= maxQueuedBytes_ && bytes <= maxQueuedBytes_ - queuedBytes_);
        if (stopping_ || queue_.size() >= maxQueued_ || !fits) return false;
        queue_.push_back({std::move(job), bytes});
        queuedBytes_ += bytes;
    }
    wake_.notify_one();
    return true;
}

void WorkPool::Work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // Reached empty only when stopping, so jobs still queued at shutdown are run first.
            if (queue_.empty()) return;
            job = std::move(queue_.front().job);
            queuedBytes_ -= queue_.front().bytes;
            queue_.pop_front();
        }
        // Runs unlocked, so other workers and TrySubmit go on meanwhile. A job must not throw:
        // that would end the process.
        job();
    }
}

}  // namespace ludo::server
