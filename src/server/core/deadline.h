#pragma once

#include <chrono>
#include <optional>

namespace ludo::service {

using Deadline = std::chrono::steady_clock::time_point;

// The deadline of the request the calling thread works for, if any: past it a storage sends
// nothing more for that request. Set by the edge that took the request, for the call's length.
std::optional<Deadline> CurrentDeadline();

// True once the calling thread's deadline has passed.
bool DeadlinePassed();

class DeadlineScope {
public:
    explicit DeadlineScope(std::optional<Deadline> deadline);
    ~DeadlineScope();
    DeadlineScope(const DeadlineScope&) = delete;
    DeadlineScope& operator=(const DeadlineScope&) = delete;

private:
    std::optional<Deadline> outer_;
};

}  // namespace ludo::service
