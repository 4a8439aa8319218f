#include "group_commit.h"

namespace ludo::service::sqlite {
namespace {

constexpr std::size_t kMaxGroup = 512;

}  // namespace

GroupCommit::GroupCommit(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {
    writer_ = std::thread([this] { Write(); });
}

GroupCommit::~GroupCommit() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    writer_.join();
}

Status GroupCommit::Run(const Work& work) {
    Job job{&work, std::nullopt, nullptr, false};
    std::unique_lock lock(mutex_);
    if (stopping_) return MakeError(ErrorCode::Unavailable, "the storage is closing");
    queue_.push_back(&job);
    wake_.notify_one();
    done_.wait(lock, [&] { return job.done; });
    if (job.exception) std::rethrow_exception(job.exception);
    return *job.status;
}

void GroupCommit::Write() {
    std::deque<Job*> group;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            while (!queue_.empty() && group.size() < kMaxGroup) {
                group.push_back(queue_.front());
                queue_.pop_front();
            }
        }
        RunGroup(group);
        {
            std::lock_guard lock(mutex_);
            for (auto* job : group) job->done = true;
            group.clear();
        }
        done_.notify_all();
    }
}

void GroupCommit::RunGroup(std::deque<Job*>& group) {
    auto& c = *connection_;
    try {
        c.Exec("BEGIN IMMEDIATE");
    } catch (...) {
        for (auto* job : group) job->exception = std::current_exception();
        return;
    }
    for (auto* job : group) {
        try {
            c.Exec("SAVEPOINT write");
            auto status = (*job->work)(c);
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
            job->status.reset();
            job->exception = failure;
        }
    }
}

}  // namespace ludo::service::sqlite
