/*
 * Turns room events into short-lived notices and a count of the player's own timed-out turns. Take
 * stores what happened and when; the getters compare that time with the caller's now, so nothing
 * has to be cleared when a notice expires. Events that are not live still count timeouts but show
 * nothing.
 */
#include "room_notices.h"

namespace online {
namespace {
bool ValidSeat(int seat) { return seat >= 0 && seat < 4; }
}  // namespace

void RoomNotices::Take(const online_client::RoomEvent& e, const std::vector<online_client::RoomSeat>& seats,
                       std::optional<int> mySeat, double now, bool live) {
    if (!ValidSeat(e.seat)) return;
    const auto seat = static_cast<std::size_t>(e.seat);
    if (e.type == "reacted") {
        // A muted seat's reaction is dropped, not held back, so unmuting does not bring it up.
        if (live && !muted_[seat]) reactions_[seat] = Shown{e.reaction, now};
        return;
    }
    if (e.type != "rolled" && e.type != "moved") return;
    const bool mine = mySeat && *mySeat == e.seat;
    if (e.automatic) {
        if (live) {
            // A seat beyond the list, or one with an empty name, is shown by its colour instead.
            const std::string name = seat < seats.size() ? seats[seat].displayName : std::string();
            playedFor_ = name.empty() ? e.colour : name;
            playedForSince_ = now;
        }
        // One turn run out, whether the server rolled, moved or both.
        if (mine && !(e.type == "moved" && myTurnTimedOut_)) ++timeouts_;
    }
    // Remembers an automatic roll that left a move to make, so the automatic move after it is not
    // counted again: the two add 1 to timeouts_, not 2. An automatic move after the player's own
    // roll does count.
    if (mine) myTurnTimedOut_ = e.type == "rolled" && e.automatic && !e.offered.empty();
}

std::optional<std::string> RoomNotices::ReactionOf(int seat, double now) const {
    if (!ValidSeat(seat)) return std::nullopt;
    const auto& shown = reactions_[static_cast<std::size_t>(seat)];
    // A reaction is gone once its age reaches kReactionSeconds exactly.
    if (!shown || muted_[static_cast<std::size_t>(seat)] || now - shown->since >= kReactionSeconds) return std::nullopt;
    return shown->reaction;
}

std::optional<std::string> RoomNotices::PlayedFor(double now) const {
    if (!playedFor_ || now - playedForSince_ >= kNoticeSeconds) return std::nullopt;
    return playedFor_;
}

void RoomNotices::SetMuted(int seat, bool muted) {
    if (!ValidSeat(seat)) return;
    muted_[static_cast<std::size_t>(seat)] = muted;
    // Clears the reaction on show, so a quick unmute cannot bring it back.
    if (muted) reactions_[static_cast<std::size_t>(seat)].reset();
}

bool RoomNotices::muted(int seat) const { return ValidSeat(seat) && muted_[static_cast<std::size_t>(seat)]; }

}  // namespace online
