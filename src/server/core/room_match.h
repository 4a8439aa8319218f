#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "error.h"
#include "room_reactions.h"
#include "rules/match_state.h"

namespace ludo::service {

struct RoomSeat {
    std::string userId;  // empty while free
    std::string displayName;
    bool computer = false;  // filled by the server, which plays it by the computer's rule
};

// A room as its event log makes it. Every step is taken by one path, Apply, whether the server
// decides it or replays it from the log: Apply checks the step against the rules and fills in
// what follows from it (offers, walks, captures, whose turn), so a log always replays to the
// state its writer saw.
class RoomMatch {
public:
    enum class Phase { Roll, Move };

    // Folds a whole log; a log that does not replay is a storage fault.
    static Result<RoomMatch> FromLog(const std::vector<std::string>& events);

    // Checks the event against the room and the rules, completes it and takes it in. The
    // event needs only what a client decides: type, seat, value or token, auto.
    Status Apply(nlohmann::json& event);

    std::int64_t events() const { return events_; }
    std::int64_t lastEventAt() const { return lastEventAt_; }
    std::int64_t players() const { return players_; }
    const std::string& commitment() const { return commitment_; }
    const std::vector<RoomSeat>& seats() const { return seats_; }
    std::vector<rules::Colour> colours() const;
    bool full() const;
    bool started() const { return started_; }
    bool ended() const { return match_.ended; }
    // The seat of the account, if it holds one.
    std::optional<int> SeatOf(const std::string& userId) const;
    // The seat whose turn it is; none before the start and after the end.
    std::optional<int> TurnSeat() const;
    // The turn is a computer seat's: the server plays it without waiting.
    bool ComputerTurn() const;
    Phase phase() const { return phase_; }
    int pendingRoll() const { return pendingRoll_; }
    std::vector<int> offered() const;
    const std::vector<int>& rolls() const { return rolls_; }
    const rules::MatchState& match() const { return match_; }
    // The colours in the order they won.
    std::vector<std::string> Places() const;
    // The log's length after its last step: reactions that follow are no steps, so an intent
    // that saw any length from here on has seen the match as it stands.
    std::int64_t stepsEnd() const { return stepsEnd_; }
    // Whole seconds until the seat may react again; none when it may now.
    std::optional<std::int64_t> ReactionWait(int seat, std::int64_t nowMillis, const ReactionPace& pace) const;

private:
    Status ApplyCreated(nlohmann::json& e);
    Status ApplyJoined(nlohmann::json& e);
    Status ApplyStarted(nlohmann::json& e);
    Status ApplyRolled(nlohmann::json& e);
    Status ApplyMoved(nlohmann::json& e);
    Status ApplyReacted(nlohmann::json& e);
    Status CheckTurn(const nlohmann::json& e, Phase phase) const;

    std::int64_t events_ = 0;
    std::int64_t lastEventAt_ = 0;
    std::int64_t players_ = 0;
    std::string commitment_;
    std::vector<RoomSeat> seats_;
    bool started_ = false;
    rules::MatchState match_;
    Phase phase_ = Phase::Roll;
    int pendingRoll_ = 0;
    std::vector<int> rolls_;
    std::int64_t stepsEnd_ = 0;
    std::vector<ReactionTimes> reactions_;  // per seat
};

}  // namespace ludo::service
