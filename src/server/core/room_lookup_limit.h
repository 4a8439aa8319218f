#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "clock.h"
#include "error.h"
#include "limit_rule.h"
#include "principal.h"
#include "room_settings.h"
#include "storage.h"

namespace ludo::service {

// Room codes are short enough to be found by trying them, so each lookup of a code that names no
// room is counted per account and per client address, with the storage's attempt counters that
// limit sign-ins. While either is locked, the caller is refused every room it holds no seat in,
// found or not, so a locked guesser learns nothing more.
//
// The counters are the truth; this server also remembers the locks they have answered, so that
// a found room can be refused without a storage write, and a locked guesser costs none. Another
// server learns of a lock at its first miss there.
class RoomLookupLimit {
public:
    RoomLookupLimit(Storage& storage, const Clock& clock, const RoomSettings& settings);

    // The refusal while this server knows the caller to be locked out.
    std::optional<Error> Refusal(const Principal& who);
    // Counts a lookup that found no room, and answers RoomNotFound, or the refusal when the
    // caller is locked out.
    Error Missed(const Principal& who);

private:
    std::vector<BucketRule> RulesOf(const Principal& who) const;
    void Remember(const std::string& bucket, std::int64_t lockedUntil);

    Storage& storage_;
    const Clock& clock_;
    LimitRule perAccount_;
    LimitRule perAddress_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::int64_t> lockedUntil_;  // bucket -> Unix seconds
    std::atomic<bool> anyLocked_{false};                        // lets the common case skip the mutex
};

}  // namespace ludo::service
