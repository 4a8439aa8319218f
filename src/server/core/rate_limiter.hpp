#pragma once

#include <cstdint>
#include <string>

#include "clock.hpp"
#include "error.hpp"
#include "storage.hpp"

namespace ludo::service {

struct LimitRule {
  std::int64_t maxEvents;
  std::int64_t windowSeconds;
  std::int64_t lockSeconds;
};

struct RateLimits {
  LimitRule signInFailuresPerAccount{5, 15 * 60, 15 * 60};
  LimitRule signInFailuresPerAddress{20, 15 * 60, 15 * 60};
  LimitRule signUpsPerAddress{10, 60 * 60, 60 * 60};
};

// Counters live in storage, not in the process, so every server behind a balancer sees the
// same counts and a restart does not reset a lock.
class RateLimiter {
 public:
  RateLimiter(Storage& storage, const Clock& clock) : storage_(storage), clock_(clock) {}

  // TooManyAttempts while the bucket is locked.
  Status checkOpen(const std::string& bucket);
  // Counts one event; the event that reaches the rule's maximum locks the bucket.
  Status count(const std::string& bucket, const LimitRule& rule);
  Status clear(const std::string& bucket) { return storage_.clearBucket(bucket); }

 private:
  Storage& storage_;
  const Clock& clock_;
};

}  // namespace ludo::service
