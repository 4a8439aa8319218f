/*
 * Refuses or locks buckets by their stored counters; a storage error is returned, not taken as an
 * open bucket.
 */
#include "rate_limiter.hpp"

namespace ludo::service {

Status RateLimiter::checkOpen(const std::string& bucket) {
  auto window = storage_.readAttempts(bucket);
  if (!window) return window.error();
  const auto now = clock_.nowSeconds();
  // A lock that ends exactly now no longer holds, so the wait reported is at least 1 s.
  if (window->lockedUntil > now) {
    return makeError(ErrorCode::TooManyAttempts,
                     "too many attempts; try again in " + std::to_string(window->lockedUntil - now) + " s");
  }
  return Ok{};
}

Status RateLimiter::count(const std::string& bucket, const LimitRule& rule) {
  const auto now = clock_.nowSeconds();
  auto window = storage_.countAttempt(bucket, now, rule.windowSeconds);
  if (!window) return window.error();
  if (window->count >= rule.maxEvents) return storage_.lockBucket(bucket, now + rule.lockSeconds, now);
  return Ok{};
}

}  // namespace ludo::service
