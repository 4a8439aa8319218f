#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "server/core/batch_queue.h"
#include "server/core/deadline.h"
#include "server/core/error.h"
#include "sqlite_connection.h"

namespace ludo::service::sqlite {

// The one writer of a database: writes that arrive together share one transaction and so one
// sync to disk, each under a savepoint of its own so a failure takes back only itself. A write
// returns only once the commit holding it is on disk, and is told it failed only when it is not.
class GroupCommit {
public:
    using Work = std::function<Status(Connection&)>;

    explicit GroupCommit(std::unique_ptr<Connection> connection);

    // Runs `work` in the writer. An error it answers rolls back its own changes; an exception it
    // throws does too, and is thrown again here. Past the calling thread's deadline it is not
    // run at all (its client has gone) and answers Unavailable.
    Status Run(const Work& work);
    // Writes handed in and waiting for the next group.
    std::size_t Waiting() const { return queue_.Waiting(); }

private:
    struct Job {
        const Work* work;
        std::optional<Deadline> deadline;
        std::optional<Status> status;
        std::exception_ptr exception;
    };
    void RunGroup(const std::vector<Job*>& group);
    std::span<Job* const> RunTransaction(std::span<Job* const> jobs);
    void RunJob(Job& job);
    static void MarkRolledBack(Job& job, const Status& failure);

    std::unique_ptr<Connection> connection_;
    BatchQueue<Job> queue_;  // after the connection, which its thread uses
};

}  // namespace ludo::service::sqlite
