#pragma once

#include <cstdint>
#include <string>

namespace ludo::service {

struct LimitRule {
    std::int64_t maxEvents;
    std::int64_t windowSeconds;
    std::int64_t lockSeconds;
};

// A rule applied to one named counter ("bucket").
struct BucketRule {
    std::string bucket;
    LimitRule rule;
};

}  // namespace ludo::service
