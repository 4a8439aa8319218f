/*
 * Checks the byte arithmetic of an area's quota: a write yields the new usage, or nullopt when it
 * would grow the area past the quota, and a delete yields what is left.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "server/core/area_usage.h"

namespace ludo::service {
namespace {

TEST(AreaUsage, AWriteMayGrowAnAreaOnlyWithinItsQuota) {
    struct Case {
        const char* what;
        std::int64_t used, removed, added;
        std::optional<std::int64_t> expected;
    };
    // With the quota of 100 used below, 150 - 10 + 11 = 151 is refused because it grows, while 150
    // - 40 + 10 = 120 passes although it is still over: only growth is judged.
    const std::vector<Case> cases{
        {"growing within the quota", 50, 10, 40, 80},
        {"growing up to the quota exactly", 50, 0, 50, 100},
        {"growing one byte past it", 50, 0, 51, std::nullopt},
        {"replacing a value by one of the same size past the quota", 150, 30, 30, 150},
        {"shrinking an area that is past the quota", 150, 40, 10, 120},
        {"growing an area that is past the quota", 150, 10, 11, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(UsageAfterWrite(c.used, c.removed, c.added, 100), c.expected) << c.what;
    EXPECT_EQ(UsageAfterDelete(80, 30), 50);
    EXPECT_EQ(UsageAfterDelete(20, 30), 0) << "usage counted short before is never negative";
}

}  // namespace
}  // namespace ludo::service
