#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace online_client {

// One background thread running jobs in the order they were posted.
class SerialWorker {
public:
    // A read has nobody to tell once the game quits; a write still matters.
    enum class Kind { Read, Write };

    // How long a shutdown waits, once the job under way has been interrupted, for it to end.
    static constexpr std::chrono::milliseconds kInterruptWait{100};

    SerialWorker();
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // `what` names a write in the log when it could not be done before quitting.
    void Post(std::function<void()> job, Kind kind = Kind::Read, std::string what = {});

    // Drops the queued reads and gives the writes until `grace` has passed; then, when a job
    // is still under way, `interrupt` (which should make it return soon) runs on a thread of
    // its own, and the worker is joined once that job has ended, or left to end on its own
    // after kInterruptWait: a shutdown never waits longer than `grace` and kInterruptWait
    // together. With the greatest `grace` it waits for every write and joins, interrupting nothing.
    // A job left running must own what it uses (and `interrupt` too): nothing it refers to
    // may be gone when it ends. Answers what was not written. Jobs posted later are dropped.
    std::vector<std::string> Shutdown(std::chrono::milliseconds grace, std::function<void()> interrupt);
    // True once a shutdown has begun (and the queued reads are gone).
    bool Stopping();

private:
    struct Job {
        std::function<void()> run;
        Kind kind;
        std::string what;
    };
    // Shared with the thread, which may outlive the worker after a shutdown.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable idle;
        std::deque<Job> jobs;
        std::optional<Job> running;  // what it runs, for the report (its function is moved out)
        bool stopping = false;
        bool ended = false;  // the thread has left its loop
    };
    static void Run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread thread_;
};

}  // namespace online_client
