/*
 * Limits how often an account or an address may miss with a room code. Missed counts a miss in
 * storage and remembers a lock it meets; Refusal answers from those remembered locks alone,
 * without a storage call.
 */
#include "room_lookup_limit.h"

#include "attempt_limits.h"

namespace ludo::service {
namespace {

constexpr std::size_t kSweepAbove = 10'000;  // remembered locks; the expired ones go past this

Error LockedOut(std::int64_t seconds) { return TooManyAttempts("too many unknown room codes", seconds); }

}  // namespace

RoomLookupLimit::RoomLookupLimit(Storage& storage, const Clock& clock, const RoomSettings& settings)
    : storage_(storage),
      clock_(clock),
      perAccount_(settings.unknownCodesPerAccount),
      perAddress_(settings.unknownCodesPerAddress) {}

std::vector<BucketRule> RoomLookupLimit::RulesOf(const Principal& who) const {
    std::vector<BucketRule> rules{{"room-codes-account:" + who.userId, perAccount_}};
    // Without this test, callers of unknown address would share one bucket and lock each other
    // out.
    if (!who.address.empty()) rules.push_back({"room-codes-address:" + who.address, perAddress_});
    return rules;
}

std::optional<Error> RoomLookupLimit::Refusal(const Principal& who) {
    // Skips the mutex and the map while no lock is remembered.
    if (!anyLocked_.load(std::memory_order_relaxed)) return std::nullopt;
    const auto now = clock_.NowSeconds();
    std::int64_t until = 0;
    std::lock_guard lock(mutex_);
    for (const auto& rule : RulesOf(who)) {
        auto it = lockedUntil_.find(rule.bucket);
        if (it == lockedUntil_.end()) continue;
        // The later lock decides: with now 100 and locks until 130 and 160, the wait given is 60
        // seconds.
        if (it->second > now) until = std::max(until, it->second);
        else lockedUntil_.erase(it);
    }
    anyLocked_ = !lockedUntil_.empty();
    if (until == 0) return std::nullopt;
    return LockedOut(until - now);
}

Error RoomLookupLimit::Missed(const Principal& who) {
    // A caller already known to be locked is refused before anything more is counted.
    if (auto refusal = Refusal(who)) return *refusal;
    const auto now = clock_.NowSeconds();
    // One bucket at a time, so the lock that refuses is known by its bucket.
    for (const auto& rule : RulesOf(who)) {
        auto lockedUntil = ReserveAttempt(storage_, {rule}, now);
        if (!lockedUntil) return lockedUntil.error();
        if (*lockedUntil > 0) {
            Remember(rule.bucket, *lockedUntil);
            return LockedOut(*lockedUntil - now);
        }
    }
    return MakeError(ErrorCode::RoomNotFound, "no room has this code");
}

void RoomLookupLimit::Remember(const std::string& bucket, std::int64_t lockedUntil) {
    std::lock_guard lock(mutex_);
    if (lockedUntil_.size() >= kSweepAbove) {
        const auto now = clock_.NowSeconds();
        // Refusal drops an expired lock only when its own bucket is asked about, so buckets that
        // do not return are cleared here.
        std::erase_if(lockedUntil_, [now](const auto& entry) { return entry.second <= now; });
    }
    lockedUntil_[bucket] = lockedUntil;
    anyLocked_ = true;
}

}  // namespace ludo::service
