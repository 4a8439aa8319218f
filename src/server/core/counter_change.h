#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ludo::service {

// What one call does to one named counter: a count, the time its window started, and a time
// until which it is held. The storage knows nothing else of counters; what they count and when
// they hold is decided above it (attempt_limits.h). A call's changes are one atomic step,
// each applied in this order:
struct CounterChange {
    std::string key;
    bool forget = false;  // the counter is dropped, and nothing else happens to it
    // A count whose window started before this starts again from 0, its window from now.
    std::optional<std::int64_t> restartIfStartedBefore;
    // Added to the count, which never goes below 0. A counter is made (empty, its window from
    // now) only by a positive addition: a missing one stays missing otherwise.
    std::int64_t add = 0;
    // A count that reaches this starts again from 0, its window from now, held until `holdUntil`.
    std::optional<std::int64_t> holdAtCount;
    std::int64_t holdUntil = 0;
};

}  // namespace ludo::service
