/*
 * Turns the server's deadline into seconds left by moving the device's clock onto server time.
 */
#include "turn_clock.h"

#include <cmath>

namespace online {

void TurnClock::Learn(std::int64_t serverNowMillis, double localSeconds) {
    if (serverNowMillis <= 0) return;
    offsetMillis_ = static_cast<double>(serverNowMillis) - localSeconds * 1000.0;
}

std::optional<int> TurnClock::SecondsLeft(double localSeconds) const {
    if (!offsetMillis_ || deadline_ <= 0) return std::nullopt;
    const double serverNow = localSeconds * 1000.0 + *offsetMillis_;
    const double left = static_cast<double>(deadline_) - serverNow;
    if (left <= 0) return 0;
    // 2100 ms left gives 3, exactly 2000 ms gives 2; the tiny subtraction keeps an error under a
    // billionth of a second from adding one.
    return static_cast<int>(std::ceil(left / 1000.0 - 1e-9));
}

}  // namespace online
