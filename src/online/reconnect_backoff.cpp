/*
 * Turns a count of failures in a row into a doubling, capped pause.
 */
#include "reconnect_backoff.h"

namespace online {

int ReconnectDelaySeconds(int failures) {
    if (failures <= 1) return 1;
    int delay = 1;
    // Stopping at the cap keeps a large count from overflowing: 5 failures give 16, while 6 reach
    // 32 and are cut to 30.
    for (int i = 1; i < failures && delay < kLongestReconnectSeconds; ++i) delay *= 2;
    return delay < kLongestReconnectSeconds ? delay : kLongestReconnectSeconds;
}

}  // namespace online
