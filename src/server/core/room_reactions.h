#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

namespace ludo::service {

// The reactions a seated player may send: a fixed set, so there is no free text to moderate.
// Clients show each id in their own words; the server knows only the ids.
inline constexpr std::array<std::string_view, 8> kReactionIds{
    "nice", "haha", "wow", "oh_no", "good_game", "well_played", "oops", "hurry_up"};

bool IsReactionId(std::string_view id);

// How often one seat may react: at most one per `spacingMillis` and `perMinute` (up to
// ReactionTimes::kKept) per minute.
struct ReactionPace {
    std::int64_t spacingMillis = 2'000;
    std::int64_t perMinute = 10;
};

// The times of one seat's latest reactions, oldest first, as its room's log holds them.
class ReactionTimes {
public:
    static constexpr std::size_t kKept = 64;
    void Add(std::int64_t atMillis);
    // Whole seconds until the seat may react again at `nowMillis`; none when it may now.
    std::optional<std::int64_t> WaitSeconds(std::int64_t nowMillis, const ReactionPace& pace) const;

private:
    std::deque<std::int64_t> times_;
};

}  // namespace ludo::service
