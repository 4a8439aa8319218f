#pragma once

#include <cstdint>
#include <string>

namespace ludo::service {

// A player's place in the quick-match queue of one room size, kept after the player is seated
// so that the player's next look finds the room.
struct QuickTicket {
    std::string userId;
    std::string displayName;
    std::int64_t players = 0;
    std::int64_t queuedMillis = 0;
    // When the player no longer waits for people: the room then forms with computer seats.
    std::int64_t deadlineMillis = 0;
    std::string roomCode;  // empty while waiting
    std::int64_t seat = -1;
};

}  // namespace ludo::service
