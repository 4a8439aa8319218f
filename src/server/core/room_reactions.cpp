/*
 * Paces a seat's reactions from their logged times: a spacing after the latest one, and a cap for
 * each minute.
 */
#include "room_reactions.h"

#include <algorithm>

namespace ludo::service {
namespace {
constexpr std::int64_t kMinuteMillis = 60'000;

// Rounds up, so that waiting the answered time is enough: 1 ms gives 1 second, 1,001 ms give 2.
std::int64_t WholeSecondsUntil(std::int64_t dueMillis, std::int64_t nowMillis) {
    return std::max<std::int64_t>(1, (dueMillis - nowMillis + 999) / 1000);
}
}  // namespace

bool IsReactionId(std::string_view id) {
    return std::find(kReactionIds.begin(), kReactionIds.end(), id) != kReactionIds.end();
}

void ReactionTimes::Add(std::int64_t atMillis) {
    times_.push_back(atMillis);
    if (times_.size() > kKept) times_.pop_front();
}

std::optional<std::int64_t> ReactionTimes::WaitSeconds(std::int64_t nowMillis, const ReactionPace& pace) const {
    if (times_.empty()) return std::nullopt;
    std::int64_t due = times_.back() + pace.spacingMillis;
    // Clamped to what times_ can hold. At 10 a minute with 12 times kept, index 2 is the one that
    // must age.
    const auto perMinute = static_cast<std::size_t>(std::clamp<std::int64_t>(pace.perMinute, 1, kKept));
    // The perMinute-th latest reaction must be a minute old before the next.
    if (times_.size() >= perMinute) due = std::max(due, times_[times_.size() - perMinute] + kMinuteMillis);
    if (due <= nowMillis) return std::nullopt;
    return WholeSecondsUntil(due, nowMillis);
}

}  // namespace ludo::service
