#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ludo::online {

// One background thread running jobs in the order they were posted.
class SerialWorker {
public:
    // A read has nobody to tell once the game quits; a write still matters.
    enum class Kind { Read, Write };

    SerialWorker();
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // `what` names a write in the log when it could not be done before quitting.
    void Post(std::function<void()> job, Kind kind = Kind::Read, std::string what = {});

    // Drops the queued reads and gives the writes until `grace` has passed; then `interrupt`
    // (which must make the job under way return soon) runs and the thread is joined. Answers
    // what was not written. Jobs posted later are dropped.
    std::vector<std::string> Shutdown(std::chrono::milliseconds grace,
                                      const std::function<void()>& interrupt);
    // True once a shutdown has begun (and the queued reads are gone).
    bool Stopping();

private:
    struct Job {
        std::function<void()> run;
        Kind kind;
        std::string what;
    };
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    std::optional<Job> running_;  // what it runs, for the report (its function is moved out)
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace ludo::online
