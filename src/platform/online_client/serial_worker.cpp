#include "serial_worker.h"

#include <algorithm>
#include <system_error>

namespace online_client {

SerialWorker::SerialWorker() : thread_([state = state_] { Run(state); }) {}

SerialWorker::~SerialWorker() {
    // Without a shutdown first, the queued reads are dropped and the writes run to their end.
    if (thread_.joinable()) Shutdown(std::chrono::milliseconds::max(), nullptr);
}

void SerialWorker::Post(std::function<void()> job, Kind kind, std::string what) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping) return;
        state_->jobs.push_back({std::move(job), kind, std::move(what)});
    }
    state_->wake.notify_one();
}

std::vector<std::string> SerialWorker::Shutdown(std::chrono::milliseconds grace, std::function<void()> interrupt) {
    std::vector<std::string> unwritten;
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    s.stopping = true;
    std::erase_if(s.jobs, [](const Job& job) { return job.kind == Kind::Read; });
    s.wake.notify_one();
    if (grace == std::chrono::milliseconds::max()) {
        s.idle.wait(lock, [&s] { return s.jobs.empty() && !s.running; });
        lock.unlock();
        thread_.join();
        return unwritten;
    }
    // Only the writes get the grace: a read under way has nobody left to tell.
    const bool written = s.idle.wait_for(lock, grace, [&s] {
        return s.jobs.empty() && (!s.running || s.running->kind == Kind::Read);
    });
    if (!written) {
        if (s.running && s.running->kind == Kind::Write) unwritten.push_back(s.running->what + " (cut short)");
        for (const auto& job : s.jobs) unwritten.push_back(job.what);
        s.jobs.clear();
    }
    if (s.running && interrupt) {
        // Cutting a call short may itself wait for it (a connection being opened), so the
        // quitting thread does not wait for that, unless no thread can be had for it.
        try {
            std::thread(interrupt).detach();
        } catch (const std::system_error&) {
            interrupt();
        }
    }
    s.wake.notify_one();
    if (s.idle.wait_for(lock, kInterruptWait, [&s] { return s.ended; })) {
        lock.unlock();
        thread_.join();
    } else {
        lock.unlock();
        thread_.detach();
    }
    return unwritten;
}

bool SerialWorker::Stopping() {
    std::lock_guard lock(state_->mutex);
    return state_->stopping;
}

void SerialWorker::Run(const std::shared_ptr<State>& state) {
    State& s = *state;
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(s.mutex);
            s.running.reset();
            s.wake.wait(lock, [&s] { return s.stopping || !s.jobs.empty(); });
            if (s.jobs.empty()) {
                s.ended = true;
                s.idle.notify_all();
                return;
            }
            job = std::move(s.jobs.front().run);
            s.running = Job{nullptr, s.jobs.front().kind, std::move(s.jobs.front().what)};
            s.jobs.pop_front();
        }
        job();
        // The job's captures go before the thread says it is idle: they may refer to what
        // the owner destroys once it knows.
        job = nullptr;
        std::lock_guard lock(s.mutex);
        s.running.reset();
        s.idle.notify_all();
    }
}

}  // namespace online_client
