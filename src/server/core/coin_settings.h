#pragma once

#include <cstdint>
#include <string>

namespace ludo::service {

struct CoinSettings {
    // Off on the game's own embedded service: there the count on the device is the player's own
    // business and nobody is paid from it. On, the server decides what a request may ask for.
    bool ledger = false;
    std::int64_t adSeconds = 15;  // a house video's length
    std::int64_t adCreditsPerHour = 20;
    std::int64_t creditPerVideo = 10;
    // The key an ad network signs its reward callbacks with; empty: no callbacks are taken.
    std::string callbackKey;
    // A callback signed longer ago than this is refused, so a recorded one cannot be replayed later.
    std::int64_t callbackMaxAgeSeconds = 60 * 60;
};

}  // namespace ludo::service
