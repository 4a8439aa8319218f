/*
 * Runs queued writes in groups on one connection. Run queues a Job from its own stack; RunGroup
 * fills in its status or its exception, which Run returns or rethrows on the calling thread.
 */
#include "group_commit.h"

namespace ludo::service::sqlite {
namespace {

constexpr std::size_t kMaxGroup = 512;

}  // namespace

GroupCommit::GroupCommit(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)),
      queue_(kMaxGroup, [this](const std::vector<Job*>& group) { RunGroup(group); }) {}

Status GroupCommit::Run(const Work& work) {
    Job job{&work, std::nullopt, nullptr};
    if (!queue_.Run(job)) return MakeError(ErrorCode::Unavailable, "the storage is closing");
    if (job.exception) std::rethrow_exception(job.exception);
    return *job.status;
}

void GroupCommit::RunGroup(const std::vector<Job*>& group) {
    auto& c = *connection_;
    try {
        // IMMEDIATE takes the write lock now, so a lock failure comes before any work has run.
        c.Exec("BEGIN IMMEDIATE");
    } catch (...) {
        for (auto* job : group) job->exception = std::current_exception();
        return;
    }
    for (auto* job : group) {
        try {
            c.Exec("SAVEPOINT write");
            auto status = (*job->work)(c);
            // ROLLBACK TO undoes the changes but keeps the savepoint open, so RELEASE must follow
            // either way.
            if (!status) c.Exec("ROLLBACK TO write");
            c.Exec("RELEASE write");
            job->status = std::move(status);
        } catch (...) {
            job->exception = std::current_exception();
            try {
                c.Exec("ROLLBACK TO write");
                c.Exec("RELEASE write");
            } catch (...) {
            }
        }
    }
    try {
        c.Exec("COMMIT");
    } catch (...) {
        const auto failure = std::current_exception();
        try {
            c.Exec("ROLLBACK");
        } catch (...) {
        }
        for (auto* job : group) {
            // Withdraws successes already noted, as nothing was committed.
            job->status.reset();
            job->exception = failure;
        }
    }
}

}  // namespace ludo::service::sqlite
