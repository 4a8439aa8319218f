/*
 * Keeps one optional deadline per thread; a scope installs its own and puts the previous one back
 * on destruction, so scopes nest.
 */
#include "deadline.h"

namespace ludo::service {
namespace {

thread_local std::optional<Deadline> current;

}  // namespace

std::optional<Deadline> CurrentDeadline() { return current; }

bool DeadlinePassed() { return current && std::chrono::steady_clock::now() >= *current; }

DeadlineScope::DeadlineScope(std::optional<Deadline> deadline) : outer_(current) { current = deadline; }

DeadlineScope::~DeadlineScope() { current = outer_; }

}  // namespace ludo::service
