#pragma once

#include <cstdint>
#include <optional>

namespace online {

// The time left on the current turn, from the server's deadline. The device's clock and the
// server's differ: the offset between them is learned from the server's own "now" in its
// answers, so the time left does not depend on the device's wall clock being right.
class TurnClock {
public:
    // The server said it was `serverNowMillis` when the device's clock read `localSeconds`.
    void Learn(std::int64_t serverNowMillis, double localSeconds);
    // The current turn runs out at `deadlineMillis` (server Unix ms); 0 when no turn runs.
    void SetDeadline(std::int64_t deadlineMillis) { deadline_ = deadlineMillis; }
    // Whole seconds left, rounded up, never below 0; none before the offset or a deadline is known.
    std::optional<int> SecondsLeft(double localSeconds) const;

private:
    std::optional<double> offsetMillis_;  // server time minus device time
    std::int64_t deadline_ = 0;
};

}  // namespace online
