#include <gtest/gtest.h>

#include "online/reconnect_backoff.h"

namespace {

// A dropped connection is asked again at once-a-second first, then ever more rarely, never
// more rarely than the longest pause.
TEST(ReconnectBackoff, DoublesFromOneSecondUpToTheLongestPause) {
    const std::pair<int, int> cases[] = {{0, 1},  {1, 1},  {2, 2},  {3, 4},  {4, 8},
                                         {5, 16}, {6, 30}, {7, 30}, {40, 30}, {1 << 30, 30}};
    for (const auto& [failures, seconds] : cases)
        EXPECT_EQ(online::ReconnectDelaySeconds(failures), seconds) << failures << " failures";
}

}  // namespace
