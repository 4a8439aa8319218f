#pragma once

#include <cstdint>

#include "limit_rule.h"

namespace ludo::service {

struct RoomSettings {
    // A seat that has not acted this long after the last event is played by the computer's rule.
    std::int64_t turnMillis = 30'000;
    // A room without an event for this long is deleted with its log.
    std::int64_t expirySeconds = 60 * 60;
    LimitRule creationsPerAccount{20, 60 * 60, 60 * 60};
    std::int64_t maxEventsPerAnswer = 256;
    std::int64_t maxWaitSeconds = 25;
    std::size_t maxBodyBytes = 1024;
};

}  // namespace ludo::service
