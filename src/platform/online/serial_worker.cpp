/*
 * Runs posted jobs one at a time on a single thread. Post queues under the mutex and wakes Run,
 * which takes the front job, notes it in running_ and calls it with the lock released. Shutdown
 * sets stopping_, waits on idle_ until the queue is empty and nothing runs, or until the grace is
 * over, and then joins.
 */
#include "serial_worker.h"

#include <algorithm>

namespace ludo::online {

SerialWorker::SerialWorker() : thread_([this] { Run(); }) {}

SerialWorker::~SerialWorker() {
    // Without a shutdown first, the queued reads are dropped and the writes run to their end.
    if (thread_.joinable()) Shutdown(std::chrono::milliseconds::max(), [] {});
}

void SerialWorker::Post(std::function<void()> job, Kind kind, std::string what) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back({std::move(job), kind, std::move(what)});
    }
    wake_.notify_one();
}

std::vector<std::string> SerialWorker::Shutdown(std::chrono::milliseconds grace,
                                                const std::function<void()>& interrupt) {
    std::vector<std::string> unwritten;
    {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        std::erase_if(jobs_, [](const Job& job) { return job.kind == Kind::Read; });
        wake_.notify_one();
        const auto done = [this] { return jobs_.empty() && !running_; };
        // The maximum means no limit and takes the plain wait, since adding it to the current time
        // would overflow.
        const bool finished = grace == std::chrono::milliseconds::max() ? (idle_.wait(lock, done), true)
                                                                        : idle_.wait_for(lock, grace, done);
        if (!finished) {
            if (running_ && running_->kind == Kind::Write)
                unwritten.push_back(running_->what + " (cut short)");
            for (const auto& job : jobs_) unwritten.push_back(job.what);
            jobs_.clear();
        }
    }
    // Called without the lock, because the worker needs the mutex to finish its loop and the join
    // would otherwise never end.
    interrupt();
    thread_.join();
    return unwritten;
}

bool SerialWorker::Stopping() {
    std::lock_guard lock(mutex_);
    return stopping_;
}

void SerialWorker::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            running_.reset();
            idle_.notify_all();
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Woken with an empty queue means stopping, so writes queued before the shutdown still
            // run first.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front().run);
            running_ = Job{nullptr, jobs_.front().kind, std::move(jobs_.front().what)};
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace ludo::online
