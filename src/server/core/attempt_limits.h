#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "counter_change.h"
#include "error.h"
#include "limit_rule.h"

namespace ludo::service {

class Storage;

// Attempt limits over the storage's counters: an attempt is counted in every bucket's window
// (a window starts with its bucket's first attempt), the attempt that fills a bucket locks it
// for the rule's lock time, and while one bucket is locked no attempt is counted in any.

// Counts one attempt in every bucket, or in none when one is locked: answers 0, or the time the
// lock that refused ends. One storage call.
Result<std::int64_t> ReserveAttempt(Storage& storage, const std::vector<BucketRule>& rules, std::int64_t now);

// The changes ReserveAttempt makes, for a storage call that makes them among others.
std::vector<CounterChange> AttemptIn(const std::vector<BucketRule>& rules, std::int64_t now);
// A success restarts a bucket, or gives back the one attempt it reserved there.
CounterChange Restarted(const std::string& bucket);
CounterChange GivenBack(const std::string& bucket);

}  // namespace ludo::service
