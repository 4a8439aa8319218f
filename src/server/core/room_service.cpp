/*
 * Serves rooms from their stored logs, with a cache of replayed rooms in front. A request loads
 * the room, decides on events, and Commit appends them only if the log has not grown since;
 * otherwise Decided loads and decides again. Waiting clients are parked in waiters_ and woken by
 * local appends or by the storage's feed, and Tick plays overdue turns, ends waits and expires
 * rooms. cacheMutex_ guards the cache together with the notice counts that tell whether a cached
 * room is known to be up to date. Cached rooms are shared between threads and never changed, only
 * replaced.
 */
#include "room_service.h"

#include <algorithm>

#include "attempt_limits.h"
#include "fairdice/fair_dice.h"
#include "room_code.h"
#include "room_request.h"

namespace ludo::service {
namespace {

using nlohmann::json;

constexpr int kAttempts = 4;  // decisions retried when another step was appended first
// Reaching this many empties the whole cache; the rooms are then replayed from storage as they are
// asked for.
constexpr std::size_t kCachedRooms = 20'000;
constexpr std::int64_t kRoomsPerTick = 1'000;
constexpr std::int64_t kExpiryEverySeconds = 60;
constexpr std::size_t kTailEvents = 16;
constexpr std::int64_t kRetryAfterFailureMillis = 1'000;

json NoEventsAfter(std::int64_t from) { return json{{"events", json::array()}, {"next", from}}; }

// The end is tested first, because started() stays true once a match is over.
RoomPhase PhaseOf(const RoomMatch& m) {
    if (m.ended()) return RoomPhase::Ended;
    return m.started() ? RoomPhase::Playing : RoomPhase::Open;
}

}  // namespace

RoomService::RoomService(Storage& storage, AccountService& accounts, const Clock& clock, RoomSettings settings)
    : storage_(storage), accounts_(accounts), clock_(clock), settings_(settings), lookups_(storage, clock, settings) {
    // The handler runs for appends by any server on the storage, this one included. A notice with
    // an empty code concerns all rooms and is counted once in noticesOfAll_, which NoticesOf adds
    // to every room's own count.
    feed_ = storage_.WatchRoomEvents([this](const std::string& code, std::optional<std::int64_t> events) {
        {
            // Before the wake: a woken wait then finds its room's memory out of date, unless it
            // holds the log as far as the notice says.
            std::lock_guard lock(cacheMutex_);
            const auto cached = code.empty() ? cache_.end() : cache_.find(code);
            // With 12 events in memory, a notice of length 12 changes nothing, while one of 13, or
            // one without a length, makes the cached room count as out of date.
            const bool known = events && cached != cache_.end() && cached->second->match.events() >= *events;
            if (code.empty()) ++noticesOfAll_;
            else if (!known) ++notices_[code];
        }
        waiters_.Notify(code);
        // The append may have begun a turn on another server, and that turn can run out no later
        // than this.
        WakeTimerBy(clock_.NowMillis() + settings_.turnMillis);
    });
}

// The feed's handler uses this object, so the feed ends first; only then are the waits closed.
RoomService::~RoomService() {
    feed_.reset();
    waiters_.Close();
}

// Call this after match has taken in the same texts, since tailFrom is counted back from its
// length. With 16 texts held and 3 added at length 20, the oldest 3 go and tailFrom becomes 4.
void RoomService::Loaded::Remember(const std::vector<std::string>& texts) {
    tail.insert(tail.end(), texts.begin(), texts.end());
    if (tail.size() > kTailEvents) {
        const auto drop = tail.size() - kTailEvents;
        tail.erase(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    tailFrom = match.events() - static_cast<std::int64_t>(tail.size());
}

// The record is read from storage each time, so the answer is never older than the moment of the
// call; the cache saves reading and replaying the events. A room found stale is extended, or
// rebuilt from its first event when it cannot be.
Result<std::shared_ptr<const RoomService::Loaded>> RoomService::Load(std::string_view typed) {
    const auto code = NormalisedRoomCode(typed);
    if (!code) return MakeError(ErrorCode::RoomNotFound, "no room has this code");
    std::uint64_t notices = 0;
    {
        std::lock_guard lock(cacheMutex_);
        // Counted before the storage is read: a notice that arrives during the read leaves the
        // mark behind the count, and the room is then not taken for current.
        notices = NoticesOf(*code);
    }
    auto record = storage_.FindRoom(*code);
    if (!record) return record.error();
    if (!*record) {
        std::lock_guard lock(cacheMutex_);
        // Without this, a room gone from storage would still be answered from memory.
        cache_.erase(*code);
        return MakeError(ErrorCode::RoomNotFound, "no room has this code");
    }
    std::shared_ptr<const Loaded> cached;
    {
        std::lock_guard lock(cacheMutex_);
        if (auto it = cache_.find(*code); it != cache_.end()) cached = it->second;
    }
    const auto length = (*record)->events;
    // The length alone could match a later room that was given the same code; the seed tells the
    // two apart.
    if (cached && cached->match.events() == length && cached->record.seedHex == (*record)->seedHex) {
        std::lock_guard lock(cacheMutex_);
        // Another thread may have replaced the entry since it was read, and the mark must describe
        // the entry that is there now.
        if (cache_.count(*code) > 0 && cache_[*code] == cached) MarkCurrent(*code, notices);
        return cached;
    }
    // Only the events past what this server has seen are read and replayed.
    const bool extend = cached && cached->match.events() < length && cached->record.seedHex == (*record)->seedHex;
    // With 12 events cached and 15 stored, 3 are read from number 12 on. A different seed, or a
    // cached log longer than the stored one, means starting at 0.
    const std::int64_t from = extend ? cached->match.events() : 0;
    auto texts = storage_.ReadRoomEvents(*code, from, length - from);
    if (!texts) return texts.error();
    // A copy is extended, because other threads may still be reading the cached room.
    auto loaded = extend ? std::make_shared<Loaded>(*cached) : std::make_shared<Loaded>();
    loaded->record = **record;
    for (const auto& text : *texts) {
        auto event = json::parse(text, nullptr, false);
        if (event.is_discarded() || !loaded->match.Apply(event))
            return MakeError(ErrorCode::StorageFailure, "the log of room " + *code + " does not replay");
    }
    loaded->Remember(*texts);
    {
        std::lock_guard lock(cacheMutex_);
        // The marks go with the rooms they describe. The notice counts stay, since loads under way
        // hold earlier values of them.
        if (cache_.size() >= kCachedRooms) {
            cache_.clear();
            currentAt_.clear();
        }
        cache_[*code] = loaded;
        MarkCurrent(*code, notices);
    }
    return std::shared_ptr<const Loaded>(loaded);
}

// For rooms asked for by a caller's own code. The room is loaded before the refusal is looked at,
// because only then is it known whether the caller has a seat, which lets it through. A storage
// failure is not counted as a miss.
Result<std::shared_ptr<const RoomService::Loaded>> RoomService::LoadFor(const Principal& who, std::string_view code) {
    auto room = Load(code);
    if (!room) {
        if (room.error().code != ErrorCode::RoomNotFound) return room.error();
        return lookups_.Missed(who);
    }
    if (auto refusal = lookups_.Refusal(who); refusal && !(*room)->match.SeatOf(who.userId)) return *refusal;
    return room;
}

// The caller holds cacheMutex_. Both counts only grow, so an equal sum means that no counted
// notice has come in between.
std::uint64_t RoomService::NoticesOf(const std::string& code) const {
    const auto it = notices_.find(code);
    return noticesOfAll_ + (it == notices_.end() ? 0 : it->second);
}

void RoomService::MarkCurrent(const std::string& code, std::uint64_t notices) { currentAt_[code] = notices; }

void RoomService::SetTimerWake(TimerWake wake) {
    std::lock_guard lock(timerWakeMutex_);
    timerWake_ = std::move(wake);
}

// Asks for a tick by this time at the latest. The callback runs with the mutex held, so it must
// not call back into here or SetTimerWake; in return, a replaced callback is no longer running
// once SetTimerWake returns.
void RoomService::WakeTimerBy(std::int64_t dueMillis) {
    std::lock_guard lock(timerWakeMutex_);
    if (timerWake_) timerWake_(dueMillis);
}

// Answers the number of the first event appended, or an empty value when another step got in
// first, which the caller may retry. An error means the events were refused or the storage failed.
// The room passed in is never changed, so a refusal leaves nothing to undo.
Result<std::optional<std::int64_t>> RoomService::Commit(const Loaded& room, std::vector<json> events,
                                                      bool keepsTurnTime) {
    const auto nowMillis = clock_.NowMillis();
    const auto now = nowMillis / 1000;
    auto next = std::make_shared<Loaded>(room);
    std::vector<std::string> texts;
    for (auto& e : events) {
        e["at"] = now;
        // Clients show the time left from it, on the server's clock.
        if (!keepsTurnTime) e["deadline"] = nowMillis + settings_.turnMillis;
        if (auto ok = next->match.Apply(e); !ok) return ok.error();
        texts.push_back(e.dump());
    }
    // The closing event goes into the same append as the step that ended the match, so no reader
    // sees an ended match without its seed. A later reaction finds the room ended already and adds
    // no second one.
    if (next->match.ended() && !room.match.ended()) {
        json end{{"type", "ended"}, {"seed", room.record.seedHex}, {"at", now}};
        if (auto ok = next->match.Apply(end); !ok) return ok.error();
        texts.push_back(end.dump());
    }
    // A reaction is no step: the turn's time (and the room's expiry) still counts from the last one.
    const auto stepMillis = keepsTurnTime ? room.record.lastEventMillis : nowMillis;
    const RoomAppend append{room.record.code, room.match.events(), texts, stepMillis, PhaseOf(next->match)};
    std::uint64_t notices = 0;
    {
        std::lock_guard lock(cacheMutex_);
        // Read before the append for the same reason as in Load: whatever is announced afterwards
        // must count as news.
        notices = NoticesOf(room.record.code);
    }
    auto appended = storage_.AppendRoomEvents(append);
    if (!appended) return appended.error();
    // The log no longer had the expected length, so nothing was stored, and next is dropped.
    if (!*appended) return std::optional<std::int64_t>();
    next->record.events = next->match.events();
    next->record.lastEventMillis = stepMillis;
    next->record.phase = append.phase;
    next->Remember(texts);
    {
        std::lock_guard lock(cacheMutex_);
        cache_[room.record.code] = next;
        // Had another server appended first, this append would have failed: the room is
        // current unless a notice came meanwhile (this one's own, most likely).
        MarkCurrent(room.record.code, notices);
    }
    waiters_.Notify(room.record.code);
    // A reaction leaves the turn's deadline alone, so the timer needs no new time for it.
    if (!keepsTurnTime) WakeTimerBy(nowMillis + settings_.turnMillis);
    // The length before the append is the number of the first new event: 12 events held means the
    // new ones start at 12.
    return std::optional<std::int64_t>(room.match.events());
}

// Runs `decide` on the room as it stands until its events are appended: it answers the events
// to append (or an error), and what to answer once they are.
template <class Decide>
Result<json> RoomService::Decided(const Principal* caller, std::string_view code, Decide decide) {
    // Each attempt loads the room again and asks decide afresh, so a choice made on an outdated
    // state is not appended. A null caller is the server playing for a seat, and no lookup is
    // counted against anyone.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        auto room = caller ? LoadFor(*caller, code) : Load(code);
        if (!room) return room.error();
        std::vector<json> events;
        std::optional<json> answerNow;
        if (auto ok = decide(**room, events, answerNow); !ok) return ok.error();
        // Set when the decision needs no event, such as a rejoin; nothing is appended.
        if (answerNow) return *answerNow;
        // all_of is true for an empty list, hence the first test. Only a batch made wholly of
        // reactions keeps the turn's time.
        const bool reactions = !events.empty() && std::all_of(events.begin(), events.end(),
                                           [](const json& e) { return e.value("type", "") == "reacted"; });
        auto n = Commit(**room, events, reactions);
        if (!n) return n.error();
        if (*n) return json{{"accepted", **n}};
    }
    return MakeError(ErrorCode::StaleIntent, "the room kept changing; look at it again and retry");
}

Result<json> RoomService::Create(const Principal& who, std::string_view body) {
    auto userId = RoomPlayerOf(who);
    if (!userId) return userId.error();
    auto fields = RoomRequestBody(body, settings_.maxBodyBytes);
    if (!fields) return fields.error();
    auto players = OptionalInteger(*fields, "players");
    if (!players) return players.error();
    if (!*players || **players < 2 || **players > 4)
        return MakeError(ErrorCode::InvalidArgument, "\"players\" must be 2, 3 or 4");
    auto user = accounts_.CurrentUser(who);
    if (!user) return user.error();
    const auto nowMillis = clock_.NowMillis();
    const auto now = nowMillis / 1000;
    // Reserved after the request has been checked, so a malformed one does not use up a creation.
    // A positive answer is the Unix second the lock ends, from which the seconds left are worked
    // out.
    auto locked = ReserveAttempt(storage_, {{"rooms:" + *userId, settings_.creationsPerAccount}}, now);
    if (!locked) return locked.error();
    if (*locked > 0) return TooManyAttempts("too many rooms created", *locked - now);
    // One seed serves all attempts; only the code changes when the one drawn turns out to be
    // taken.
    const auto seed = fairdice::DrawSeed();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        RoomRecord record{NewRoomCode(), **players, *userId, fairdice::ToHex(seed), now, 0, nowMillis, RoomPhase::Open};
        std::vector<json> events{
            {{"type", "created"}, {"players", record.players}, {"host", *userId},
             {"commitment", fairdice::Commitment(seed)}, {"at", now}},
            {{"type", "joined"}, {"seat", 0}, {"userId", *userId}, {"displayName", user->displayName}, {"at", now}}};
        Loaded loaded{record, RoomMatch(), {}, 0};
        std::vector<std::string> texts;
        // The opening events take the same path as later ones, so the stored texts carry the
        // fields Apply adds. The match is thrown away with loaded, and the first Load replays it.
        for (auto& e : events) {
            if (auto ok = loaded.match.Apply(e); !ok) return ok.error();
            texts.push_back(e.dump());
        }
        loaded.record.events = loaded.match.events();
        auto inserted = storage_.InsertRoom(loaded.record, texts);
        if (!inserted) return inserted.error();
        if (*inserted) return RoomJson(loaded, *userId);
    }
    return MakeError(ErrorCode::StorageFailure, "no free room code was found");
}

Result<json> RoomService::Join(const Principal& who, std::string_view code) {
    auto userId = RoomPlayerOf(who);
    if (!userId) return userId.error();
    auto user = accounts_.CurrentUser(who);
    if (!user) return user.error();
    auto done = Decided(&who, code, [&](const Loaded& room, std::vector<json>& events, std::optional<json>& now) -> Status {
        const auto& m = room.match;
        // Tested before the end and the start, so a seated player can come back at any stage of
        // the match.
        if (m.SeatOf(*userId)) {
            now = RoomJson(room, *userId);  // a rejoin: the same seat, nothing appended
            return Ok{};
        }
        // An ended match is also a started one, so this test must come first to give the more
        // exact answer.
        if (m.ended()) return MakeError(ErrorCode::RoomEnded, "the match has ended");
        if (m.started()) return MakeError(ErrorCode::AlreadyStarted, "the match has started without you");
        const auto& seats = m.seats();
        // The lowest free seat is taken. If another player gets it first, the append fails and the
        // next attempt looks again. Computer seats also have an empty userId, but quick match
        // starts its rooms in the insert that fills them, so the check above has returned already.
        for (std::size_t i = 0; i < seats.size(); ++i) {
            if (seats[i].userId.empty()) {
                events.push_back({{"type", "joined"}, {"seat", i}, {"userId", *userId},
                                  {"displayName", user->displayName}});
                return Ok{};
            }
        }
        return MakeError(ErrorCode::RoomFull, "every seat is taken");
    });
    if (!done) return done.error();
    // The decision saw the room without the new seat, so it is read again for the answer.
    if (done->contains("accepted")) return Get(who, code);
    return done;
}

Result<json> RoomService::Start(const Principal& who, std::string_view code) {
    auto userId = RoomPlayerOf(who);
    if (!userId) return userId.error();
    auto done = Decided(&who, code, [&](const Loaded& room, std::vector<json>& events, std::optional<json>&) -> Status {
        if (room.record.hostId != *userId) return MakeError(ErrorCode::NotHost, "only the room's host starts it");
        // Without this an ended room would be answered as already started. Whether all seats are
        // taken is left to Apply, whose refusal comes back through Commit.
        if (room.match.ended()) return MakeError(ErrorCode::RoomEnded, "the match has ended");
        events.push_back({{"type", "started"}});
        return Ok{};
    });
    if (!done) return done.error();
    return Get(who, code);
}

// The request is checked as far as it can be without the room, then decided on the loaded room.
// Whose turn it is, which phase is due and whether the token is offered are checked by Apply when
// Commit takes the event in.
Result<json> RoomService::Act(const Principal& who, std::string_view code, std::string_view body) {
    auto userId = RoomPlayerOf(who);
    if (!userId) return userId.error();
    auto fields = RoomRequestBody(body, settings_.maxBodyBytes);
    if (!fields) return fields.error();
    const auto type = fields->value("type", json()).is_string() ? (*fields)["type"].get<std::string>() : "";
    if (type != "roll" && type != "move" && type != "react")
        return MakeError(ErrorCode::InvalidArgument, "\"type\" must be \"roll\", \"move\" or \"react\"");
    if (type == "react") return React(who, *userId, code, *fields);
    auto token = OptionalInteger(*fields, "token");
    if (!token) return token.error();
    if (type == "move" && (!*token || **token < 1 || **token > 4))
        return MakeError(ErrorCode::InvalidArgument, "\"token\" must be 1 to 4");
    auto claimedSeat = OptionalInteger(*fields, "seat");
    if (!claimedSeat) return claimedSeat.error();
    auto seen = OptionalInteger(*fields, "at");
    if (!seen) return seen.error();
    auto acted = Decided(&who, code, [&](const Loaded& room, std::vector<json>& events, std::optional<json>&) -> Status {
        const auto& m = room.match;
        const auto seat = m.SeatOf(*userId);
        if (!seat) return MakeError(ErrorCode::NotYourSeat, "you hold no seat in this room");
        if (*claimedSeat && **claimedSeat != *seat)
            return MakeError(ErrorCode::NotYourSeat, "that seat is another player's");
        // With stepsEnd at 12 and two reactions after it, 12, 13 and 14 are accepted while 11 and
        // 15 are stale. A retry after another step meets a higher stepsEnd, so the intent is
        // refused and not applied to a state the client has not seen.
        if (*seen && (**seen < m.stepsEnd() || **seen > m.events()))
            return MakeError(ErrorCode::StaleIntent, "the room has moved on since event " + std::to_string(**seen));
        if (type == "roll") {
            const auto seed = fairdice::SeedFromHex(room.record.seedHex);
            if (!seed) return MakeError(ErrorCode::StorageFailure, "the room's seed is unreadable");
            // The value depends only on the seed and on how many rolls came before, so a retry
            // with no new roll in between gives the same number, and a client has no say in it.
            events.push_back({{"type", "rolled"}, {"seat", *seat},
                              {"value", fairdice::Roll(*seed, m.rolls().size())}, {"auto", false}});
        } else {
            events.push_back({{"type", "moved"}, {"seat", *seat}, {"token", **token}, {"auto", false}});
        }
        return Ok{};
    });
    if (acted) {
        // Computer seats that follow are played before this returns, though the answer still names
        // the caller's own event. The typed code is normalised first, as Load does.
        if (const auto normalised = NormalisedRoomCode(code)) PlayComputerTurns(*normalised);
    }
    return acted;
}

Result<json> RoomService::React(const Principal& who, const std::string& userId, std::string_view code,
                                const json& fields) {
    const auto reaction = fields.value("reaction", json());
    if (!reaction.is_string() || !IsReactionId(reaction.get<std::string>()))
        return MakeError(ErrorCode::UnknownReaction, "\"reaction\" must be one of the fixed reactions");
    auto claimedSeat = OptionalInteger(fields, "seat");
    if (!claimedSeat) return claimedSeat.error();
    return Decided(&who, code, [&](const Loaded& room, std::vector<json>& events, std::optional<json>&) -> Status {
        const auto seat = room.match.SeatOf(userId);
        if (!seat) return MakeError(ErrorCode::NotYourSeat, "you hold no seat in this room");
        if (*claimedSeat && **claimedSeat != *seat)
            return MakeError(ErrorCode::NotYourSeat, "that seat is another player's");
        const auto nowMillis = clock_.NowMillis();
        // Checked inside the decision, so of two requests racing for one seat the loser is loaded
        // again and measured against the winner's reaction.
        if (const auto wait = room.match.ReactionWait(*seat, nowMillis, settings_.reactions))
            return TooManyAttempts("too many reactions", *wait);
        events.push_back({{"type", "reacted"}, {"seat", *seat}, {"reaction", reaction}, {"atMillis", nowMillis}});
        return Ok{};
    });
}

Result<json> RoomService::Get(const Principal& who, std::string_view code) {
    auto userId = RoomPlayerOf(who);
    if (!userId) return userId.error();
    auto room = LoadFor(who, code);
    if (!room) return room.error();
    return RoomJson(**room, *userId);
}

// Tries memory first, then brings the room up to storage and tries again, and reads the stored log
// only for events older than the tail. The "next" in the answer is the number to ask from next
// time.
Result<json> RoomService::Events(const Principal& who, std::string_view typed, std::int64_t from) {
    auto userId = RoomPlayerOf(who);
    if (!userId) return userId.error();
    if (from < 0) return MakeError(ErrorCode::InvalidArgument, "\"after\" must be 0 or more");
    const auto code = NormalisedRoomCode(typed);
    if (!code) return lookups_.Missed(who);
    // Memory knows nothing of seats and locks, so a locked caller must pass LoadFor before the
    // cache may answer; one holding a seat passes.
    if (lookups_.Refusal(who)) {
        if (auto room = LoadFor(who, *code); !room) return room.error();
    }
    // Events are never changed once stored, so the cache's are right even when others are newer:
    // the client then asks again from where they end.
    if (auto cached = CachedEvents(*code, from)) return *cached;
    // Memory is brought up to the storage (another server appended, say), so that this wait
    // and the next ones on the room are answered from it.
    auto room = Load(*code);
    if (!room) {
        if (room.error().code != ErrorCode::RoomNotFound) return room.error();
        return lookups_.Missed(who);
    }
    if (auto cached = CachedEvents(*code, from)) return *cached;
    // Nothing new yet. The caller's own position is answered back, even if it lies past the end of
    // the log.
    if (from >= (*room)->match.events()) return NoEventsAfter(from);
    // Older than the events memory keeps.
    auto texts = storage_.ReadRoomEvents(*code, from, settings_.maxEventsPerAnswer);
    if (!texts) return texts.error();
    json events = json::array();
    for (const auto& text : *texts) {
        auto event = json::parse(text, nullptr, false);
        if (event.is_discarded())
            return MakeError(ErrorCode::StorageFailure, "a stored event of room " + *code + " is not JSON");
        events.push_back(std::move(event));
    }
    // Counted from what was read, not from the log's length: 50 events read from 100 on give 150,
    // and the client goes on from there.
    return json{{"events", events}, {"next", from + static_cast<std::int64_t>(texts->size())}};
}

// The cached tail's events from `from`, when it holds some.
std::optional<json> RoomService::CachedEvents(const std::string& code, std::int64_t from) {
    std::shared_ptr<const Loaded> room;
    {
        std::lock_guard lock(cacheMutex_);
        // Copying the pointer keeps the room alive after the lock is released, even if the entry
        // is replaced or erased meanwhile.
        if (auto it = cache_.find(code); it != cache_.end()) room = it->second;
    }
    if (!room) return std::nullopt;
    return TailEvents(*room, from);
}

std::optional<json> RoomService::TailEvents(const Loaded& room, std::int64_t from) {
    // None covers two cases: from lies before the tail, or there is nothing from there on. With
    // tailFrom 4 and 20 events, asking from 18 skips 14 texts and answers two, with "next" at 20.
    if (from < room.tailFrom || from >= room.match.events()) return std::nullopt;
    json events = json::array();
    const auto first = static_cast<std::size_t>(from - room.tailFrom);
    for (std::size_t i = first; i < room.tail.size(); ++i) events.push_back(json::parse(room.tail[i]));
    return json{{"events", events}, {"next", room.match.events()}};
}

// Three outcomes: events from the tail, "pending" when the caller has all there is and memory is
// known to be current, or none when only the storage can tell.
std::optional<RoomService::Remembered> RoomService::RememberedEvents(const std::string& code, std::int64_t from) {
    std::shared_ptr<const Loaded> room;
    bool current = false;
    {
        std::lock_guard lock(cacheMutex_);
        auto it = cache_.find(code);
        if (it == cache_.end()) return std::nullopt;
        room = it->second;
        const auto at = currentAt_.find(code);
        // Compared under the lock that the room was read under, so the mark, the count and the
        // room belong together.
        current = at != currentAt_.end() && at->second == NoticesOf(code);
    }
    // Stored events do not change, so these can be answered even when the room is not current.
    if (auto events = TailEvents(*room, from)) return Remembered{false, std::move(events)};
    if (from == room->match.events() && current) return Remembered{true, std::nullopt};
    return std::nullopt;
}

// What one wait needs while no thread is working on it. It is shared between the registered
// callback and the look that follows registration; quick carries the resumption from memory, and
// run carries the work that may read storage.
struct RoomService::MemoryWait {
    Principal who;
    std::string code;
    std::int64_t from;
    std::int64_t deadline;
    Answer answer;
    Runner quick;
    Runner run;
};

// Answers or parks the request without reading the room from storage. False means that answer has
// not been called and nothing is parked, so the request is still to be served by AwaitEvents.
bool RoomService::AwaitEventsInMemory(const Principal& who, const std::string& typed, std::int64_t from,
                                      std::int64_t waitSeconds, Answer answer, Runner quick, Runner run) {
    // Whatever is to be refused, AwaitEvents refuses.
    if (!RoomPlayerOf(who) || from < 0 || waitSeconds < 0 || waitSeconds > settings_.maxWaitSeconds) return false;
    // A guesser that is locked out is refused there too, even for a room that memory holds.
    if (lookups_.Refusal(who)) return false;
    const auto code = NormalisedRoomCode(typed);
    if (!code) return false;
    auto known = RememberedEvents(*code, from);
    if (!known) return false;
    if (known->answer) {
        answer(std::move(*known->answer));
        return true;
    }
    // The deadline is fixed here as a point in time, so being woken early does not lengthen the
    // wait.
    AwaitInMemory(std::make_shared<MemoryWait>(MemoryWait{who, *code, from, clock_.NowSeconds() + waitSeconds,
                                                          std::move(answer), std::move(quick), std::move(run)}));
    return true;
}

void RoomService::AwaitInMemory(const std::shared_ptr<MemoryWait>& wait) {
    if (clock_.NowSeconds() >= wait->deadline || waiters_.closed()) return wait->answer(NoEventsAfter(wait->from));
    // waiters_ is expired by Tick, so the timer has to run by the deadline; it is in milliseconds,
    // the deadline in seconds.
    WakeTimerBy(wait->deadline * 1000);
    // The callback only hands the work to quick, so the thread that wakes the waiters does not do
    // it itself.
    const auto id = waiters_.Add(wait->code, wait->deadline,
                                 [this, wait] { wait->quick([this, wait] { ResumeInMemory(wait); }); });
    // An append between the look and the registration woke nobody: look once more.
    const auto again = RememberedEvents(wait->code, wait->from);
    // Either this look or the callback goes on with the wait, never both: when Withdraw fails, the
    // callback has been taken and will resume it.
    if ((!again || !again->pending) && waiters_.Withdraw(id)) ResumeInMemory(wait);
}

// Runs after a wake, an expiry or the second look. If there is still nothing new, AwaitInMemory
// either parks the wait again or, past its deadline, answers with no events.
void RoomService::ResumeInMemory(const std::shared_ptr<MemoryWait>& wait) {
    auto known = RememberedEvents(wait->code, wait->from);
    if (!known) {
        // Another server's append, say, that memory has not seen: the storage answers.
        return wait->run([this, wait] {
            try {
                AwaitUntil(wait->who, wait->code, wait->from, wait->deadline, wait->answer, wait->run);
            } catch (const std::exception& ex) {
                wait->answer(MakeError(ErrorCode::StorageFailure, ex.what()));
            }
        });
    }
    if (known->answer) return wait->answer(std::move(*known->answer));
    AwaitInMemory(wait);
}

void RoomService::AwaitEvents(const Principal& who, std::string code, std::int64_t from, std::int64_t waitSeconds,
                              Answer answer, Runner run) {
    if (waitSeconds < 0 || waitSeconds > settings_.maxWaitSeconds) {
        return answer(MakeError(ErrorCode::InvalidArgument,
                                "\"wait\" must be 0 to " + std::to_string(settings_.maxWaitSeconds) + " seconds"));
    }
    AwaitUntil(who, std::move(code), from, clock_.NowSeconds() + waitSeconds, std::move(answer), std::move(run));
}

// The storage-backed wait: it reads, answers if there are events, an error or no time left, and
// otherwise parks itself and starts over when woken. The deadline is passed along unchanged from
// one round to the next.
void RoomService::AwaitUntil(const Principal& who, std::string code, std::int64_t from, std::int64_t deadline,
                             Answer answer, Runner run) {
    auto events = Events(who, code, from);
    // Refers to events itself, so after the second read below it judges the new result. An error
    // is not pending and is answered at once.
    const auto pending = [&] { return events && (*events)["events"].empty(); };
    if (!pending() || clock_.NowSeconds() >= deadline || waiters_.closed()) return answer(std::move(events));
    // Both the parked callback and the second look may need the answer, so they share it; Withdraw
    // decides which of them calls it.
    auto shared = std::make_shared<Answer>(std::move(answer));
    WakeTimerBy(deadline * 1000);
    // Registered under the normalised code, the form that Notify is called with. The callback
    // copies who and the rest, as it can run after the request's own objects are gone.
    const auto id = waiters_.Add(NormalisedRoomCode(code).value_or(code), deadline, [=, this] {
        run([=, this] {
            // Outside any request's own guard: a fault (a stored event that is not what it should
            // be) is answered, never thrown into the thread that woke it.
            try {
                AwaitUntil(who, code, from, deadline, *shared, run);
            } catch (const std::exception& ex) {
                (*shared)(MakeError(ErrorCode::StorageFailure, ex.what()));
            }
        });
    });
    // An event appended between the read and the registration woke nobody: look once more.
    events = Events(who, code, from);
    if (!pending() && waiters_.Withdraw(id)) (*shared)(std::move(events));
}

// Takes one step, a roll or a move, for the seat whose turn it is. True means that a step was
// appended; a turn no longer due, a refusal and a storage failure all give false.
bool RoomService::PlayFor(const std::string& code, std::int64_t nowMillis) {
    auto done = Decided(nullptr, code, [&](const Loaded& room, std::vector<json>& events, std::optional<json>& answerNow) -> Status {
        const auto& m = room.match;
        const auto seat = m.TurnSeat();
        // A computer's turn is always due, a person's only once the full turn time has passed
        // since the last step. This is tested on each attempt, so a player who acts just before
        // the append keeps the turn.
        if (!seat || (!m.ComputerTurn() && room.record.lastEventMillis > nowMillis - settings_.turnMillis)) {
            answerNow = json::object();  // someone acted in time after all
            return Ok{};
        }
        if (m.phase() == RoomMatch::Phase::Roll) {
            const auto seed = fairdice::SeedFromHex(room.record.seedHex);
            if (!seed) return MakeError(ErrorCode::StorageFailure, "the room's seed is unreadable");
            events.push_back({{"type", "rolled"}, {"seat", *seat},
                              {"value", fairdice::Roll(*seed, m.rolls().size())}, {"auto", true}});
        } else {
            auto pick = rules::ComputerChoice(m.match(), m.pendingRoll());
            // The computer's rule may pass over every token a person's roll offers; a seat played
            // for its absent person still moves, as a tap would, so the match stays one that
            // people could have played.
            if (!pick && !m.offered().empty()) pick = m.offered().front();
            // A null token passes only because "auto" is true; Apply then lets the computer's rule
            // play the pending roll.
            events.push_back({{"type", "moved"}, {"seat", *seat}, {"token", pick ? json(*pick) : json(nullptr)},
                              {"auto", true}});
        }
        return Ok{};
    });
    return done && done->contains("accepted");
}

void RoomService::PlayComputerTurns(const std::string& code) {
    // A computer's turn is usually two steps, a roll and then a move, and another computer may
    // follow. The loop ends when a person is to play, the match is over, or a step is not
    // appended, so a failure cannot make it spin.
    for (;;) {
        auto room = Load(code);
        if (!room || !(*room)->match.ComputerTurn() || !PlayFor(code, clock_.NowMillis())) return;
    }
}

// Does what is due now and answers the Unix millisecond by which it should run again: the earliest
// of the next expiry, wait deadline, turn end and quick match deadline.
std::int64_t RoomService::Tick() {
    const auto nowMillis = clock_.NowMillis();
    const auto now = nowMillis / 1000;
    if (auto due = storage_.RoomsIdleSince(nowMillis - settings_.turnMillis, kRoomsPerTick)) {
        for (const auto& code : *due) {
            // PlayFor looks at the room again, since another server or the player may have acted
            // after the list was read. The computers after that seat are played only if the step
            // went in.
            if (PlayFor(code, nowMillis)) PlayComputerTurns(code);
        }
    }
    // A full group forms at its last join; the timer forms those whose wait is over.
    if (const auto quick = storage_.NextQuickDeadline(); quick && *quick && **quick <= nowMillis) {
        for (const std::int64_t players : {2, 4}) FormQuickRooms(players);
    }
    // Expired waits are resumed like woken ones; they find their deadline passed and answer with
    // what there is.
    waiters_.ExpireDue(now);
    if (now >= nextExpiry_) {
        nextExpiry_ = now + kExpiryEverySeconds;
        const auto cutoffMillis = nowMillis - settings_.expirySeconds * 1000;
        (void)storage_.DeleteRoomsIdleBefore(cutoffMillis);
        std::lock_guard lock(cacheMutex_);
        // Uses the same cutoff as the storage, so memory does not hold on to rooms deleted there.
        std::erase_if(cache_, [cutoffMillis](const auto& entry) {
            return entry.second->record.lastEventMillis < cutoffMillis;
        });
    }
    auto next = nextExpiry_ * 1000;
    // Waits are kept in seconds and turns in milliseconds, so these are converted before they are
    // compared.
    if (const auto wait = waiters_.NextDeadline()) next = std::min(next, *wait * 1000);
    // A failed read is tried again soon rather than leaving the turns unplayed.
    const auto oldest = storage_.OldestRoomInPlayMillis();
    if (!oldest) return std::min(next, nowMillis + kRetryAfterFailureMillis);
    // The room that has waited longest sets the next turn end; the others come due later.
    if (*oldest) next = std::min(next, **oldest + settings_.turnMillis);
    const auto quick = storage_.NextQuickDeadline();
    if (!quick) return std::min(next, nowMillis + kRetryAfterFailureMillis);
    if (*quick) next = std::min(next, **quick);
    return next;
}

// The room as one user sees it: only "seat" depends on the caller. Colours, seats and m.seats()
// share one order, so index i names the same seat in each.
json RoomService::RoomJson(const Loaded& room, const std::string& userId) const {
    const auto& m = room.match;
    const auto colours = m.colours();
    json seats = json::array();
    for (std::size_t i = 0; i < m.seats().size(); ++i) {
        const auto& s = m.seats()[i];
        seats.push_back({{"seat", i},
                         {"colour", std::string(rules::Id(colours[i]))},
                         {"userId", s.userId.empty() ? json(nullptr) : json(s.userId)},
                         {"displayName", s.userId.empty() ? json(nullptr) : json(s.displayName)}});
        // The userId is null for a free seat and a computer's alike; this flag, left out for the
        // others, tells them apart.
        if (s.computer) seats.back()["computer"] = true;
    }
    json turn = nullptr;
    if (const auto seat = m.TurnSeat()) {
        turn = {{"seat", *seat},
                {"colour", std::string(rules::Id(colours[static_cast<std::size_t>(*seat)]))},
                {"phase", m.phase() == RoomMatch::Phase::Roll ? "roll" : "move"},
                {"offered", m.offered()},
                {"deadline", room.record.lastEventMillis + settings_.turnMillis}};
    }
    json steps = json::object();
    // The match keeps its steps by the colour's own index and not by seat, so each is looked up
    // through Index.
    for (auto c : colours) steps[std::string(rules::Id(c))] = m.match().steps[static_cast<std::size_t>(rules::Index(c))];
    const auto mySeat = m.SeatOf(userId);
    // The seed stays null until the match has ended, since it determines the rolls still to come.
    // "now" and the turn's "deadline" come from the server's time, so their difference is the time
    // left whatever the client's clock says.
    return {{"code", room.record.code},
            {"players", m.players()},
            {"host", room.record.hostId},
            {"seat", mySeat ? json(*mySeat) : json(nullptr)},
            {"seats", seats},
            {"started", m.started()},
            {"ended", m.ended()},
            {"turn", turn},
            {"steps", steps},
            {"rolls", m.rolls()},
            {"places", m.Places()},
            {"events", m.events()},
            {"commitment", m.commitment()},
            {"seed", m.ended() ? json(room.record.seedHex) : json(nullptr)},
            {"now", clock_.NowMillis()}};
}

}  // namespace ludo::service
