/*
 * Turns attempt rules into counter changes and hands them to the storage in one call; nothing is
 * remembered here between calls.
 */
#include "attempt_limits.h"

#include "storage.h"

namespace ludo::service {

std::vector<CounterChange> AttemptIn(const std::vector<BucketRule>& rules, std::int64_t now) {
    std::vector<CounterChange> changes;
    changes.reserve(rules.size());
    for (const auto& [bucket, rule] : rules) {
        // With now at 1000 and a 60 s window the cutoff is 941: a window begun at 940 restarts,
        // one begun at 941 still counts.
        CounterChange change;
        change.key = bucket;
        // A window of w seconds that started at s is over from s + w on.
        change.restartIfStartedBefore = now - rule.windowSeconds + 1;
        change.add = 1;
        change.holdAtCount = rule.maxEvents;
        change.holdUntil = now + rule.lockSeconds;
        changes.push_back(std::move(change));
    }
    return changes;
}

CounterChange Restarted(const std::string& bucket) {
    CounterChange change;
    change.key = bucket;
    change.forget = true;
    return change;
}

// Only the count is lowered, so a lock the reserved attempt set stays; Restarted drops the lock
// along with the counter.
CounterChange GivenBack(const std::string& bucket) {
    CounterChange change;
    change.key = bucket;
    change.add = -1;
    return change;
}

Result<std::int64_t> ReserveAttempt(Storage& storage, const std::vector<BucketRule>& rules, std::int64_t now) {
    return storage.ChangeCountersUnlessHeld(AttemptIn(rules, now), now);
}

}  // namespace ludo::service
