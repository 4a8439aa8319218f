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

struct CounterState {
    std::int64_t count = 0;
    std::int64_t windowStart = 0;
    std::int64_t heldUntil = 0;
    friend bool operator==(const CounterState&, const CounterState&) = default;
};

// The counter as `change` leaves it at `now`, from how it is stored; none when it is dropped or
// stays missing. The storages that change counters in process apply this; PostgreSQL's
// ludo_change_counters does the same in one statement, and the storage tests hold both to it.
std::optional<CounterState> Changed(const std::optional<CounterState>& stored, const CounterChange& change,
                                    std::int64_t now);

}  // namespace ludo::service
