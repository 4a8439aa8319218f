#pragma once

#include <cstdint>

#include "limit_rule.h"
#include "room_reactions.h"

namespace ludo::service {

struct RoomSettings {
    // A seat that has not acted this long after the last event is played by the computer's rule.
    std::int64_t turnMillis = 30'000;
    // A room without an event for this long is deleted with its log.
    std::int64_t expirySeconds = 60 * 60;
    LimitRule creationsPerAccount{20, 60 * 60, 60 * 60};
    // Lookups of codes that name no room; with 10,000 rooms open, one address then needs about
    // 200 hours of guessing to find one.
    LimitRule unknownCodesPerAccount{20, 15 * 60, 15 * 60};
    LimitRule unknownCodesPerAddress{100, 15 * 60, 15 * 60};
    // How long a quick-match player waits for people, unless they choose otherwise, before the
    // computer fills the empty seats; and the longest they may choose.
    std::int64_t quickMatchMillis = 30'000;
    std::int64_t maxQuickMatchMillis = 10 * 60 * 1000;
    std::int64_t maxEventsPerAnswer = 256;
    std::int64_t maxWaitSeconds = 25;
    std::size_t maxBodyBytes = 1024;
    ReactionPace reactions;
};

}  // namespace ludo::service
