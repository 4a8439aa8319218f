#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "coin_settings.h"
#include "crypto.h"
#include "display_name.h"
#include "rate_limits.h"
#include "room_settings.h"

namespace ludo::service {

struct ServiceSettings {
    std::string tokenSigningKey;  // required; never logged
    std::string operatorKey;      // empty: no operator access by key
    std::int64_t idTokenSeconds = 60 * 60;
    std::int64_t refreshTokenSeconds = 30 * 24 * 60 * 60;
    // A refresh token used again this soon answers the same new pair, so a lost answer signs nobody out.
    std::int64_t refreshGraceSeconds = 60;
    std::int64_t maxRefreshTokensPerUser = 10;  // one per device the player signs in on
    // How long a request's Idempotency-Key is recognized (and a tree write's arrival orders later
    // ones): longer than any client goes on retrying.
    std::int64_t requestKeySeconds = 24 * 60 * 60;
    std::size_t maxValueBytes = 256 * 1024;
    std::size_t quotaBytes = 1024 * 1024;  // stored under "Users/<id>" per user, keys and values counted
    std::size_t maxDisplayNameCharacters = kMaxNameCharacters;  // code points, as the game's field counts
    std::size_t maxPasswordBytes = 4096;
    // Whether signing in to an unknown address says so (UserNotFound). A public server answers
    // WrongPassword instead, so nobody can learn which addresses have accounts; the game's own
    // embedded service serves one device and keeps the clearer answer.
    bool revealUnknownAccounts = true;
    PasswordCost passwordCost;
    RateLimits limits;
    RoomSettings rooms;
    CoinSettings coins;
};

}  // namespace ludo::service
