#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <functional>

#include "platform/online_client/room_client.h"
#include "room_notices.h"
#include "turn_clock.h"

namespace online {

// The room of the player's online match: which one, the seat, and every event of its log
// received so far, in order. It outlives the scenes (the lobby and the match share it) and
// follows the log from joining until the match has ended or the player leaves.
class RoomSession {
public:
    // `rooms` is null when the game talks to no server (then no room can be had).
    RoomSession(online_client::RoomClient* rooms, online_client::OnlineClient& accounts);
    ~RoomSession();
    RoomSession(const RoomSession&) = delete;
    RoomSession& operator=(const RoomSession&) = delete;

    bool available() const { return rooms_ != nullptr; }
    // The device's clock in seconds (the engine's), against which the turn clock counts.
    void SetClock(std::function<double()> seconds) { seconds_ = std::move(seconds); }
    // The time left on the current turn, as the server's answers and events tell it.
    const TurnClock& turnClock() const { return turnClock_; }
    double Now() const { return seconds_ ? seconds_() : 0.0; }
    // Each adopts the room it answers and begins following its log; a failure leaves the
    // session as it was.
    online_client::PendingPtr<online_client::Room> Create(int players);
    online_client::PendingPtr<online_client::Room> Join(const std::string& code);
    online_client::PendingPtr<online_client::Room> Start();
    // Quick match: joins the queue of rooms of `players`, looks whether a seat came, or leaves
    // the queue; each adopts the room once the player is seated in one (none while waiting).
    online_client::PendingPtr<std::optional<online_client::Room>> QuickJoin(int players);
    online_client::PendingPtr<std::optional<online_client::Room>> QuickState();
    online_client::PendingPtr<std::optional<online_client::Room>> QuickLeave();
    // The room as the server reports it now; the session keeps it.
    online_client::PendingPtr<online_client::Room> Refresh();
    online_client::PendingPtr<std::int64_t> Send(online_client::Intent intent);
    // Forgets the room and stops following it.
    void Leave();
    // Drops the events received and reads the room's log again from its start.
    void ReadAgain();
    // The match cannot follow the log: following stops, and `problem` says why.
    void GiveUp(const std::string& why);

    bool inRoom() const { return room_.has_value(); }
    const online_client::Room& room() const { return *room_; }
    // The signed-in player's seat in the room; none before they have one.
    std::optional<int> mySeat() const;
    bool isHost() const;
    // A "started" event has arrived: the match is on.
    bool started() const { return started_; }
    const std::vector<online_client::RoomEvent>& events() const { return events_; }
    // Changes with every room taken up or left: a match of an older room stops there.
    std::uint64_t generation() const { return generation_; }
    // Why following the log stopped for good; empty while it goes on.
    const std::string& problem() const { return problem_; }
    // The server could not be reached for the log's latest events; the session asks again by
    // itself, after a pause that grows with each failure in a row.
    bool reconnecting() const { return failures_ > 0; }
    int failuresInARow() const { return failures_; }
    // When the next try is due on `clock`, while one waits.
    std::optional<double> nextTryAt() const { return retryAt_; }
    // The game's clock in seconds, on which the pause before asking again is counted; the
    // scenes that follow the room call Poll every frame. Without one the pause is slept on the
    // client's thread.
    std::function<double()> clock;
    void Poll();

    // Told the room to keep for a return (its code and the player's seat) whenever the player
    // takes one up, and none once it has ended or they leave it.
    std::function<void(const std::optional<std::pair<std::string, int>>&)> onKeep;

    // What the match says beside the board (who was played for, reactions, mutes); the match
    // feeds it the events it plays.
    RoomNotices notices;
    // How many rebuilds of the match the current room has needed; the match counts them.
    int rebuilds = 0;
    // How many events the match has played, and whether it stands where they lead, every
    // routine of the last one run to its end; the match keeps these up to date.
    std::size_t played = 0;
    bool caughtUp = false;

private:
    online_client::PendingPtr<online_client::Room> Adopting(online_client::PendingPtr<online_client::Room> answer,
                                                        bool newRoom);
    void Adopt(const online_client::Room& room, bool newRoom);
    online_client::PendingPtr<std::optional<online_client::Room>> AdoptingSeat(
        online_client::PendingPtr<std::optional<online_client::Room>> answer);
    void NewGeneration();
    void Follow(int delaySeconds);
    void Take(const online_client::EventBatch& batch);
    void Keep();

    online_client::RoomClient* rooms_;
    online_client::OnlineClient& accounts_;
    std::optional<online_client::Room> room_;
    std::vector<online_client::RoomEvent> events_;
    std::int64_t after_ = 0;
    bool following_ = false;
    bool started_ = false;
    int failures_ = 0;
    std::optional<double> retryAt_;
    std::string problem_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::function<double()> seconds_;
    TurnClock turnClock_;
};

}  // namespace online
