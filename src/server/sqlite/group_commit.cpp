#include "group_commit.h"

namespace ludo::service::sqlite {
namespace {

constexpr std::size_t kMaxGroup = 512;

// What the exception being handled says. Each write it fails gets an answer of its own: callers
// rethrowing one shared exception object on their threads would race on it.
Status CurrentFailure() {
    try {
        throw;
    } catch (const std::exception& ex) {
        return MakeError(ErrorCode::StorageFailure, ex.what());
    } catch (...) {
        return MakeError(ErrorCode::StorageFailure, "sqlite: an unknown failure");
    }
}

}  // namespace

GroupCommit::GroupCommit(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)),
      queue_(kMaxGroup, [this](const std::vector<Job*>& group) { RunGroup(group); }) {}

Status GroupCommit::Run(const Work& work) {
    Job job{&work, CurrentDeadline(), std::nullopt, nullptr};
    if (!queue_.Run(job)) return MakeError(ErrorCode::Unavailable, "the storage is closing");
    if (job.exception) std::rethrow_exception(job.exception);
    return *job.status;
}

void GroupCommit::RunGroup(const std::vector<Job*>& group) {
    std::span<Job* const> rest(group);
    while (!rest.empty()) rest = RunTransaction(rest);
}

// Runs jobs in one transaction and commits it, unless SQLite rolls it back under one of them (a
// full disk, an I/O error): the jobs up to that one lost their changes with it, and the jobs
// after it are answered, to run in a transaction of their own.
auto GroupCommit::RunTransaction(std::span<Job* const> jobs) -> std::span<Job* const> {
    auto& c = *connection_;
    try {
        c.Exec("BEGIN IMMEDIATE");
    } catch (...) {
        const auto failure = CurrentFailure();
        for (auto* job : jobs) job->status = failure;
        return {};
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        RunJob(*jobs[i]);
        if (c.InTransaction()) continue;
        const Status lost = MakeError(ErrorCode::StorageFailure,
                                      "sqlite: the write was rolled back with its transaction, under a write of its group");
        for (std::size_t j = 0; j <= i; ++j) MarkRolledBack(*jobs[j], lost);
        return jobs.subspan(i + 1);
    }
    try {
        c.Exec("COMMIT");
    } catch (...) {
        const auto failure = CurrentFailure();
        try {
            if (c.InTransaction()) c.Exec("ROLLBACK");
        } catch (...) {
        }
        for (auto* job : jobs) MarkRolledBack(*job, failure);
    }
    return {};
}

// A job whose changes were rolled back is told so, unless it failed anyway and said why.
void GroupCommit::MarkRolledBack(Job& job, const Status& failure) {
    if (job.exception || !job.status->ok()) return;
    job.status = failure;
}

// Runs one job under a savepoint that an error it answers or throws rolls back to. Should that
// fail, the whole transaction goes, as when SQLite rolls it back itself.
void GroupCommit::RunJob(Job& job) {
    if (job.deadline && std::chrono::steady_clock::now() >= *job.deadline) {
        job.status = Error{ErrorCode::Unavailable,
                           "the request's deadline passed before its write ran; nothing was changed", 1};
        return;
    }
    auto& c = *connection_;
    bool opened = false;
    try {
        c.Exec("SAVEPOINT write");
        opened = true;
        job.status = (*job.work)(c);
    } catch (...) {
        job.exception = std::current_exception();
    }
    if (!opened || !c.InTransaction()) return;
    try {
        if (job.exception || !job.status->ok()) c.Exec("ROLLBACK TO write");
        c.Exec("RELEASE write");
    } catch (...) {
        if (!job.exception) job.status = CurrentFailure();
        try {
            c.Exec("ROLLBACK");
        } catch (...) {
        }
    }
}

}  // namespace ludo::service::sqlite
