#pragma once

namespace online {

// The pause before asking the server again after the `failures`-th failure in a row (1 on):
// doubling from one second, so that a short drop is over at once and a long one costs the
// server little, up to kLongestSeconds.
constexpr int kLongestReconnectSeconds = 30;
int ReconnectDelaySeconds(int failures);

}  // namespace online
