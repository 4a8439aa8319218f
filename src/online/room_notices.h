#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/online_client/room.h"

namespace online {

// What an online match says beside its board, read from the room's log as the match plays it:
// who the server played for when their time ran out, whether this player should be asked if
// they are still there, and the reactions shown by each seat's corner.
class RoomNotices {
public:
    static constexpr double kReactionSeconds = 4.0;
    static constexpr double kNoticeSeconds = 5.0;
    static constexpr int kTimeoutsBeforeAsking = 2;

    struct Shown {
        std::string reaction;  // an id of the fixed set
        double since = 0;
    };

    // Takes in an event the match has reached at `now` (seconds on the device's clock). Events of
    // a log caught up on (`live` false) count, but say nothing.
    void Take(const online_client::RoomEvent& e, const std::vector<online_client::RoomSeat>& seats,
              std::optional<int> mySeat, double now, bool live);

    // The reaction to show by the seat's corner at `now`, if any.
    std::optional<std::string> ReactionOf(int seat, double now) const;
    // The display name of the seat the server last played for, while the notice lasts.
    std::optional<std::string> PlayedFor(double now) const;
    // This player ran out of time twice since they last said they are there.
    bool askStillThere() const { return timeouts_ >= kTimeoutsBeforeAsking; }
    void AnswerStillThere() { timeouts_ = 0; }

    void SetMuted(int seat, bool muted);
    bool muted(int seat) const;

private:
    std::array<std::optional<Shown>, 4> reactions_{};
    std::array<bool, 4> muted_{};
    std::optional<std::string> playedFor_;
    double playedForSince_ = 0;
    int timeouts_ = 0;
    bool myTurnTimedOut_ = false;  // a roll played for this player: the move that follows is the same turn
};

}  // namespace online
