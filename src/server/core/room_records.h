#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ludo::service {

// Where a room stands; kept beside its log so the turn timer and expiry can find rooms cheaply.
enum class RoomPhase : std::int64_t { Open = 0, Playing = 1, Ended = 2 };

struct RoomRecord {
    std::string code;
    std::int64_t players = 0;
    std::string hostId;
    std::string seedHex;  // secret until the match ends
    std::int64_t createdAt = 0;
    std::int64_t events = 0;  // the log's length
    std::int64_t lastEventMillis = 0;  // Unix milliseconds: turn times are shorter than a second
    RoomPhase phase = RoomPhase::Open;
};

// Events appended to a room's log only if it still has `expectedEvents` events, so of several
// servers acting on the same state exactly one succeeds.
struct RoomAppend {
    std::string code;
    std::int64_t expectedEvents = 0;
    std::vector<std::string> events;  // JSON texts, numbered from expectedEvents on
    std::int64_t atMillis = 0;
    RoomPhase phase = RoomPhase::Open;
};

// Alive while it delivers the codes of rooms whose logs grew in any server on the storage.
class RoomEventFeed {
public:
    virtual ~RoomEventFeed() = default;
};
// The room's code and, when the notice says, the length its log grew to: a server that holds
// that much of the log already (its own append's notice, most likely) has nothing to catch up.
using RoomEventHandler = std::function<void(const std::string& code, std::optional<std::int64_t> events)>;

}  // namespace ludo::service
