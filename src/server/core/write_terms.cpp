/*
 * Keeps the current write's terms in a thread-local slot.
 */
#include "write_terms.h"

namespace ludo::service {
namespace {

thread_local std::optional<WriteTerms> current;

}  // namespace

std::int64_t WallClockMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

WriteTerms CurrentWriteTerms() {
    if (current) return *current;
    const auto now = WallClockMillis();
    return WriteTerms{now, false, {}, {}, now - std::chrono::milliseconds(kDefaultRetryWindow).count()};
}

// The outer terms are saved before the slot is overwritten, and the destructor restores them, so
// nested scopes must end in reverse order on the same thread.
WriteTermsScope::WriteTermsScope(WriteTerms terms) : outer_(current) { current = std::move(terms); }

WriteTermsScope::~WriteTermsScope() { current = outer_; }

}  // namespace ludo::service
