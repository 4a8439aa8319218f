#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace online_client {

// A seat of a room: one of the mode's colours in turn order, and who sits on it.
struct RoomSeat {
    std::string colour;  // "RED", "GREEN", "YELLOW", "BLUE"
    std::string userId;  // empty while the seat is free
    std::string displayName;
    bool taken() const { return !userId.empty(); }
};

// Whose turn it is, as the referee sees it.
struct RoomTurn {
    int seat = 0;
    std::string colour;
    std::string phase;  // "roll" or "move"
    std::vector<int> offered;
    std::int64_t deadline = 0;  // Unix milliseconds on the server's clock; 0 when unsaid
};

// A room as the server reports it. `raw` keeps the server's own JSON text.
struct Room {
    std::string code;
    int players = 0;
    std::string host;  // the host's user id
    std::optional<int> seat;  // the caller's own seat
    std::vector<RoomSeat> seats;
    bool started = false;
    std::optional<RoomTurn> turn;
    std::map<std::string, std::vector<int>> steps;  // per colour of the mode, tokens 1 to 4
    std::vector<int> rolls;
    std::int64_t events = 0;  // the length of the log
    bool ended = false;
    std::vector<std::string> places;
    std::string commitment;  // hex of SHA-256 of the seed
    std::string seed;        // hex, once the match has ended
    std::int64_t serverNow = 0;  // the server's Unix milliseconds when it answered; 0 when unsaid
    std::string raw;
};

// One step of a room's log.
struct RoomEvent {
    std::int64_t n = 0;
    std::string type;  // "joined", "started", "rolled", "moved", "ended", "reacted"; others are skipped
    int seat = 0;
    std::string colour;
    std::string userId;               // joined
    std::string displayName;          // joined
    std::int64_t roll = 0;            // rolled: the roll's index
    int value = 0;                    // rolled: 1 to 6
    std::vector<int> offered;         // rolled: the tokens it offers
    int token = 0;                    // moved: 1 to 4
    int steps = 0;                    // moved: the token's step count after the walk
    std::string turn;                 // rolled, moved: whose turn it is after the event
    bool automatic = false;           // rolled, moved: the computer played for the seat
    std::vector<std::string> places;  // ended
    std::string seed;                 // ended: hex
    std::string reaction;             // reacted: one of the fixed reaction ids
    std::int64_t deadline = 0;        // steps: when the next turn's time runs out (server Unix ms)
};

struct EventBatch {
    std::vector<RoomEvent> events;
    std::int64_t next = 0;  // ask for the events after this one next
    std::int64_t serverNow = 0;  // the server's Unix milliseconds when it answered; 0 when unsaid
};

}  // namespace online_client
