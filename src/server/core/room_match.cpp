/*
 * Turns a room's events, one by one, into the state of its match. Apply hands each event to the
 * handler for its type, which checks it, writes the consequences into the event's own JSON and
 * changes the seats, phase or match state. A creation must come first, joins fill the seats, and a
 * start needs them full. From then on rolls and moves alternate under the turn check, except that
 * a roll offering no token leaves another roll due. A refused event gets no number, and FromLog
 * gives up at the first one.
 */
#include "room_match.h"

#include <algorithm>

namespace ludo::service {
namespace {

using nlohmann::json;

Error Invalid(const std::string& message) { return MakeError(ErrorCode::InvalidArgument, message); }

// A missing field, a string and a fraction such as 3.5 all read as none, so callers refuse a
// mistyped number just as they refuse an absent one.
std::optional<std::int64_t> IntegerField(const json& e, const char* name) {
    auto it = e.find(name);
    if (it == e.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
}

json ColourList(const std::vector<rules::Colour>& colours) {
    json out = json::array();
    for (auto c : colours) out.push_back(std::string(rules::Id(c)));
    return out;
}

// Offers are indexed from 0 while tokens are numbered from 1: an offer at index 2 comes out as
// token 3.
std::vector<int> OfferedTokens(const rules::MatchState& m, int roll) {
    const auto offers = rules::Offered(m, roll);
    std::vector<int> out;
    for (int t = 1; t <= rules::kTokensPerColour; ++t) {
        if (offers[static_cast<std::size_t>(t - 1)]) out.push_back(t);
    }
    return out;
}

// A computer's seat has an empty userId, so the flag must be looked at too, or the seat would seem
// free.
bool Taken(const RoomSeat& s) { return s.computer || !s.userId.empty(); }

json TurnId(const rules::MatchState& m) { return m.turn ? json(std::string(rules::Id(*m.turn))) : json(nullptr); }

}  // namespace

Result<RoomMatch> RoomMatch::FromLog(const std::vector<std::string>& events) {
    RoomMatch room;
    for (const auto& text : events) {
        auto event = json::parse(text, nullptr, false);
        if (event.is_discarded() || !event.is_object())
            return MakeError(ErrorCode::StorageFailure, "a room event is not a JSON object");
        if (auto applied = room.Apply(event); !applied)
            return MakeError(ErrorCode::StorageFailure, "a room event does not replay: " + applied.error().message);
    }
    return room;
}

// The event is completed in place, so the caller stores the JSON it passed in. On replay the same
// fields are worked out again and overwrite the stored ones.
Status RoomMatch::Apply(json& e) {
    const auto type = e.value("type", std::string());
    Status applied = Ok{};
    // An empty room takes nothing but its creation, and a second "created" later falls through to
    // the unknown types, so a room is created exactly once.
    if (events_ == 0) {
        applied = type == "created" ? ApplyCreated(e) : Invalid("a room's log opens with its creation");
    } else if (type == "joined") {
        applied = ApplyJoined(e);
    } else if (type == "started") {
        applied = ApplyStarted(e);
    } else if (type == "rolled") {
        applied = ApplyRolled(e);
    } else if (type == "moved") {
        applied = ApplyMoved(e);
    } else if (type == "reacted") {
        applied = ApplyReacted(e);
    } else if (type == "ended") {
        // The match is ended by the roll or move that finishes it; this event records the outcome
        // and is refused before that.
        if (!match_.ended) return Invalid("the match has not ended");
        e["places"] = Places();
    } else {
        applied = Invalid("unknown event type \"" + type + "\"");
    }
    if (!applied) return applied;
    // Numbers start at 0, so each equals the event's position in the log, and events_ is then the
    // log's length.
    e["n"] = events_++;
    // A reaction takes a number but moves neither mark below. After a move numbered 11 stepsEnd_
    // is 12; a reaction numbered 12 raises events_ to 13 and leaves stepsEnd_ at 12.
    if (type == "reacted") return Ok{};
    stepsEnd_ = events_;
    lastEventAt_ = e.value("at", lastEventAt_);
    return Ok{};
}

Status RoomMatch::ApplyCreated(json& e) {
    const auto players = IntegerField(e, "players");
    if (!players || *players < 2 || *players > 4) return Invalid("\"players\" must be 2, 3 or 4");
    players_ = *players;
    commitment_ = e.value("commitment", std::string());
    // Both lists get one entry per seat, so a seat number checked against players_ can index
    // either.
    seats_.assign(static_cast<std::size_t>(players_), RoomSeat{});
    reactions_.assign(static_cast<std::size_t>(players_), ReactionTimes{});
    e["colours"] = ColourList(colours());
    return Ok{};
}

Status RoomMatch::ApplyJoined(json& e) {
    const auto seat = IntegerField(e, "seat");
    if (started_) return MakeError(ErrorCode::AlreadyStarted, "the match has started");
    // The range is tested before Taken, because the seat number is used as an index there.
    if (!seat || *seat < 0 || *seat >= players_ || Taken(seats_[static_cast<std::size_t>(*seat)]))
        return MakeError(ErrorCode::RoomFull, "no such free seat");
    // Compared as JSON, so a value of another type is simply not true instead of raising a type
    // error.
    if (e.value("computer", json(false)) == true) {
        seats_[static_cast<std::size_t>(*seat)] = {"", "", true};
        e["userId"] = nullptr;
        e["displayName"] = nullptr;
        e["colour"] = std::string(rules::Id(colours()[static_cast<std::size_t>(*seat)]));
        return Ok{};
    }
    const auto userId = e.value("userId", json()).is_string() ? e["userId"].get<std::string>() : std::string();
    const auto displayName = e.value("displayName", json()).is_string() ? e["displayName"].get<std::string>() : std::string();
    // An account gets one seat in a room at most, which lets SeatOf stop at the first match.
    if (userId.empty() || SeatOf(userId)) return Invalid("the account is missing or seated already");
    seats_[static_cast<std::size_t>(*seat)] = {userId, displayName, false};
    e["colour"] = std::string(rules::Id(colours()[static_cast<std::size_t>(*seat)]));
    return Ok{};
}

Status RoomMatch::ApplyStarted(json& e) {
    if (started_) return MakeError(ErrorCode::AlreadyStarted, "the match has started already");
    if (!full()) return MakeError(ErrorCode::RoomNotFull, "every seat must be taken first");
    started_ = true;
    match_ = rules::NewMatch(static_cast<std::int32_t>(players_));
    phase_ = Phase::Roll;
    e["turn"] = TurnId(match_);
    return Ok{};
}

// Shared by rolls and moves, and run before they change anything. The phase passed in is the one
// the event needs: a second roll while a token is still to be chosen ends in WrongPhase.
Status RoomMatch::CheckTurn(const json& e, Phase phase) const {
    if (!started_) return MakeError(ErrorCode::RoomNotStarted, "the match has not started");
    if (match_.ended) return MakeError(ErrorCode::RoomEnded, "the match has ended");
    const auto seat = IntegerField(e, "seat");
    if (!seat || !TurnSeat() || *seat != *TurnSeat())
        return MakeError(ErrorCode::NotYourTurn, "it is not this seat's turn");
    if (phase_ != phase) {
        return MakeError(ErrorCode::WrongPhase, phase_ == Phase::Roll ? "a roll is due, not a move"
                                                                        : "a token must be chosen, not a roll");
    }
    return Ok{};
}

Status RoomMatch::ApplyRolled(json& e) {
    if (auto ok = CheckTurn(e, Phase::Roll); !ok) return ok;
    const auto value = IntegerField(e, "value");
    if (!value || *value < 1 || *value > 6) return Invalid("a roll is 1 to 6");
    const auto roll = static_cast<int>(*value);
    // Taken before the roll is added, so the first roll has index 0. The service draws a roll's
    // value from the seed with this same count.
    e["roll"] = rolls_.size();
    e["colour"] = std::string(rules::Id(*match_.turn));
    rolls_.push_back(roll);
    const auto offered = OfferedTokens(match_, roll);
    e["offered"] = offered;
    // With an offer the match stays untouched until the move, so "turn" below still names the
    // roller. With none, the roll is played out at once, the phase stays Roll, and "turn" names
    // whoever rolls next.
    if (!offered.empty()) {
        phase_ = Phase::Move;
        pendingRoll_ = roll;
    } else {
        match_ = rules::Play(match_, roll).next;
    }
    e["turn"] = TurnId(match_);
    return Ok{};
}

Status RoomMatch::ApplyMoved(json& e) {
    if (auto ok = CheckTurn(e, Phase::Move); !ok) return ok;
    const bool automatic = e.value("auto", false);
    const auto token = IntegerField(e, "token");
    // A null token is accepted only together with "auto": true; leaving the field out is refused
    // even then.
    if (!token && !(automatic && e.contains("token") && e["token"].is_null()))
        return Invalid("\"token\" must be 1 to 4");
    if (token && (*token < 1 || *token > rules::kTokensPerColour)) return Invalid("\"token\" must be 1 to 4");
    // A seat played for it takes the computer's pick, which may be no token at all.
    const auto turn = token ? rules::Play(match_, pendingRoll_, static_cast<int>(*token))
                            : rules::PlayForComputer(match_, pendingRoll_);
    // Refusals return before any field changes, so the pending roll is still there for another
    // choice.
    if (turn.refusal) {
        if (*turn.refusal == rules::Refusal::NotOffered)
            return MakeError(ErrorCode::NotOffered, "the roll does not offer that token");
        return Invalid(std::string("the move is refused: ") + std::string(rules::RefusalCode(*turn.refusal)));
    }
    e["colour"] = std::string(rules::Id(turn.player));
    // The last entry of the walk is where the token ended; null says that no token moved.
    e["steps"] = turn.path.empty() ? json(nullptr) : json(turn.path.back());
    json captured = json::array();
    for (const auto& t : turn.captured) captured.push_back({{"colour", std::string(rules::Id(t.colour))}, {"token", t.token}});
    e["captured"] = captured;
    match_ = turn.next;
    phase_ = Phase::Roll;
    pendingRoll_ = 0;
    e["turn"] = TurnId(match_);
    return Ok{};
}

Status RoomMatch::ApplyReacted(json& e) {
    const auto seat = IntegerField(e, "seat");
    // Free seats and computer seats both have an empty userId, so neither can react. The turn and
    // the phase play no part: a reaction may come before the start or after the end.
    if (!seat || *seat < 0 || *seat >= players_ || seats_[static_cast<std::size_t>(*seat)].userId.empty())
        return MakeError(ErrorCode::NotYourSeat, "only a seated player reacts");
    const auto reaction = e.value("reaction", std::string());
    if (!IsReactionId(reaction)) return MakeError(ErrorCode::UnknownReaction, "there is no reaction \"" + reaction + "\"");
    const auto atMillis = IntegerField(e, "atMillis");
    if (!atMillis) return Invalid("a reaction carries its time, \"atMillis\"");
    // The time comes from the event and not from a clock, so a replay rebuilds the same pacing
    // history.
    reactions_[static_cast<std::size_t>(*seat)].Add(*atMillis);
    e["colour"] = std::string(rules::Id(colours()[static_cast<std::size_t>(*seat)]));
    return Ok{};
}

std::optional<std::int64_t> RoomMatch::ReactionWait(int seat, std::int64_t nowMillis, const ReactionPace& pace) const {
    if (seat < 0 || static_cast<std::size_t>(seat) >= reactions_.size()) return std::nullopt;
    return reactions_[static_cast<std::size_t>(seat)].WaitSeconds(nowMillis, pace);
}

std::vector<rules::Colour> RoomMatch::colours() const {
    return rules::ColoursInPlay(static_cast<std::int32_t>(players_));
}

// all_of holds for an empty list, so this is true before creation as well; Apply lets no start
// through at that point.
bool RoomMatch::full() const {
    return std::all_of(seats_.begin(), seats_.end(), Taken);
}

std::optional<int> RoomMatch::SeatOf(const std::string& userId) const {
    if (userId.empty()) return std::nullopt;  // a computer's seat is nobody's
    for (std::size_t i = 0; i < seats_.size(); ++i) {
        if (seats_[i].userId == userId) return static_cast<int>(i);
    }
    return std::nullopt;
}

// A seat's number is the position of its colour in colours(), so the colour to play is looked up
// there.
std::optional<int> RoomMatch::TurnSeat() const {
    if (!started_ || match_.ended || !match_.turn) return std::nullopt;
    const auto all = colours();
    const auto it = std::find(all.begin(), all.end(), *match_.turn);
    if (it == all.end()) return std::nullopt;
    return static_cast<int>(it - all.begin());
}

bool RoomMatch::ComputerTurn() const {
    const auto seat = TurnSeat();
    return seat && seats_[static_cast<std::size_t>(*seat)].computer;
}

// Worked out afresh from the pending roll, which gives the offers the roll event recorded, since
// match_ does not change between a roll and its move.
std::vector<int> RoomMatch::offered() const {
    if (phase_ != Phase::Move) return {};
    return OfferedTokens(match_, pendingRoll_);
}

// Pairs sort by their first part, the place, so the order of kColours does not show. Colours that
// have not won are left out, and the list is empty until one has.
std::vector<std::string> RoomMatch::Places() const {
    std::vector<std::pair<int, rules::Colour>> won;
    for (auto c : rules::kColours) {
        if (match_.Won(c)) won.emplace_back(match_.places[static_cast<std::size_t>(rules::Index(c))], c);
    }
    std::sort(won.begin(), won.end());
    std::vector<std::string> out;
    for (const auto& [place, c] : won) out.emplace_back(rules::Id(c));
    return out;
}

}  // namespace ludo::service
