#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "error.h"
#include "sqlite_connection.h"

namespace ludo::service::sqlite {

// The one writer of a database: writes that arrive together share one transaction and so one
// sync to disk, each under a savepoint of its own so a failure takes back only itself. A write
// returns only once the commit holding it is on disk.
class GroupCommit {
public:
    using Work = std::function<Status(Connection&)>;

    explicit GroupCommit(std::unique_ptr<Connection> connection);
    ~GroupCommit();
    GroupCommit(const GroupCommit&) = delete;
    GroupCommit& operator=(const GroupCommit&) = delete;

    // Runs `work` in the writer. An error it answers rolls back its own changes; an exception it
    // throws does too, and is thrown again here.
    Status Run(const Work& work);

private:
    struct Job {
        const Work* work;
        std::optional<Status> status;
        std::exception_ptr exception;
        bool done = false;  // set under the lock, after the rest is final
    };
    void Write();
    void RunGroup(std::deque<Job*>& group);

    std::unique_ptr<Connection> connection_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Job*> queue_;
    bool stopping_ = false;
    std::thread writer_;
};

}  // namespace ludo::service::sqlite
