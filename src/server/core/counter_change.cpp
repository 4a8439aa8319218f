/*
 * Computes a counter's next state from its stored one, without storing anything or checking
 * whether it is currently held.
 */
#include "counter_change.h"

#include <algorithm>

namespace ludo::service {

std::optional<CounterState> Changed(const std::optional<CounterState>& stored, const CounterChange& change,
                                    std::int64_t now) {
    if (change.forget || (!stored && change.add <= 0)) return std::nullopt;
    CounterState state = stored.value_or(CounterState{0, now, 0});
    if (change.restartIfStartedBefore && state.windowStart < *change.restartIfStartedBefore) {
        state.count = 0;
        state.windowStart = now;
    }
    state.count = std::max<std::int64_t>(state.count + change.add, 0);
    // With holdAtCount 5, a count of 4 plus 1 is stored as 0 with the hold set, never as 5.
    if (change.holdAtCount && state.count >= *change.holdAtCount) state = {0, now, change.holdUntil};
    return state;
}

}  // namespace ludo::service
