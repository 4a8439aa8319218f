#pragma once

#include <cstdint>

#include "limit_rule.h"

namespace ludo::service {

// Sign-in attempts are counted before the password is checked and given back on success, so
// parallel guesses cannot slip past a limit. A few failures lock one account from one address;
// only a count near NIST SP 800-63B's ceiling of 100 consecutive failures locks the account
// everywhere, so a stranger cannot lock the owner out.
struct RateLimits {
    LimitRule signInFailuresPerAccountAndAddress{5, 15 * 60, 15 * 60};
    LimitRule signInFailuresPerAccount{100, 24 * 60 * 60, 15 * 60};
    LimitRule signInFailuresPerAddress{100, 15 * 60, 15 * 60};
    LimitRule signUpsPerAddress{10, 60 * 60, 60 * 60};
};

}  // namespace ludo::service
