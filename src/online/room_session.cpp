/*
 * Holds the player's one room and keeps a local copy of its event log in step with the server. An
 * answer that brings a room goes through Adopting or AdoptingSeat to Adopt, which starts Follow;
 * Follow waits for a batch, gives it to Take and asks again, until the match ends, an error is
 * lasting or the room is dropped. Callbacks check the shared alive_ flag before touching the
 * session, and those of Follow also compare generation_, which NewGeneration raises to make older
 * waits stale.
 */
#include "room_session.h"

#include "reconnect_backoff.h"

namespace online {

using online_client::EventBatch;
using online_client::Pending;
using online_client::PendingPtr;
using online_client::Room;

namespace {
// The log's first wait asks for every event: "after" counts the events already held.
constexpr std::int64_t kNoEventsYet = 0;
// Errors after which asking again cannot help: a bad token, no access, no such room.
bool Lasting(int code) { return code == 101 || code == 102 || code == 104 || code == 106 || code == 110 || code > 114; }

template <class T>
PendingPtr<T> Failed(int code, std::string why) {
    // The caller gets a Pending that has already failed, so it handles a refusal made here like
    // one from the server.
    auto pending = std::make_shared<Pending<T>>();
    pending->Fail(code, std::move(why));
    return pending;
}

template <class T>
PendingPtr<T> Unavailable(bool haveServer) {
    if (!haveServer) return Failed<T>(109, "online matches need a server: set databaseUrl = http://host:port");
    return Failed<T>(106, "there is no room: create or join one first");
}
}  // namespace

RoomSession::RoomSession(online_client::RoomClient* rooms, online_client::OnlineClient& accounts)
    : rooms_(rooms), accounts_(accounts) {}

// Callbacks hold their own copy of this shared flag, so it can still be read after the session is
// gone and tells them to stop.
RoomSession::~RoomSession() { *alive_ = false; }

PendingPtr<Room> RoomSession::Create(int players) {
    if (!rooms_) return Unavailable<Room>(rooms_ != nullptr);
    return Adopting(rooms_->Create(players), true);
}

PendingPtr<Room> RoomSession::Join(const std::string& code) {
    if (!rooms_) return Unavailable<Room>(rooms_ != nullptr);
    return Adopting(rooms_->Join(code), true);
}

PendingPtr<Room> RoomSession::Start() {
    if (!rooms_ || !room_) return Unavailable<Room>(rooms_ != nullptr);
    // The room is already held, so its answer updates it without resetting the log or calling
    // Keep.
    return Adopting(rooms_->Start(room_->code), false);
}

PendingPtr<std::optional<Room>> RoomSession::QuickJoin(int players) {
    if (!rooms_) return Unavailable<std::optional<Room>>(false);
    return AdoptingSeat(rooms_->QuickJoin(players));
}

PendingPtr<std::optional<Room>> RoomSession::QuickState() {
    if (!rooms_) return Unavailable<std::optional<Room>>(false);
    return AdoptingSeat(rooms_->QuickState());
}

PendingPtr<std::optional<Room>> RoomSession::QuickLeave() {
    if (!rooms_) return Unavailable<std::optional<Room>>(false);
    return AdoptingSeat(rooms_->QuickLeave());
}

PendingPtr<std::optional<Room>> RoomSession::AdoptingSeat(PendingPtr<std::optional<Room>> answer) {
    answer->OnEnded([this, alive = alive_](const Pending<std::optional<Room>>& done) {
        // A completed answer may still hold no room, while the player waits in the queue; then
        // nothing changes. Repeated answers about the same room keep the events, because Adopt
        // compares the codes.
        if (*alive && done.completed() && done.result()) Adopt(*done.result(), true);
    });
    return answer;
}

PendingPtr<Room> RoomSession::Refresh() {
    if (!rooms_ || !room_) return Unavailable<Room>(rooms_ != nullptr);
    return Adopting(rooms_->Get(room_->code), false);
}

PendingPtr<std::int64_t> RoomSession::Send(online_client::Intent intent) {
    if (!rooms_ || !room_) return Unavailable<std::int64_t>(rooms_ != nullptr);
    return rooms_->Send(room_->code, intent);
}

PendingPtr<Room> RoomSession::Adopting(PendingPtr<Room> answer, bool newRoom) {
    // The generation at the time of asking. A Refresh sent in generation 3 and answered after
    // Leave has made it 4 is dropped.
    const auto generation = generation_;
    answer->OnEnded([this, alive = alive_, generation, newRoom](const Pending<Room>& done) {
        if (!*alive || !done.completed()) return;
        // An answer about a room left meanwhile changes nothing.
        if (!newRoom && generation != generation_) return;
        Adopt(done.result(), newRoom);
    });
    return answer;
}

void RoomSession::Adopt(const Room& room, bool newRoom) {
    // Must be worked out before room_ is overwritten on the next line.
    const bool sameRoom = room_ && room_->code == room.code;
    room_ = room;
    turnClock_.Learn(room.serverNow, Now());
    // An answer older than the events held says nothing newer about the deadline.
    if (room.events >= static_cast<std::int64_t>(events_.size()) || !sameRoom)
        turnClock_.SetDeadline(room.turn ? room.turn->deadline : 0);
    if (newRoom && !sameRoom) {
        // Also clears following_. Otherwise a wait for the older room would keep the last line of
        // Adopt from following the new one.
        NewGeneration();
        events_.clear();
        after_ = kNoEventsYet;
        started_ = false;
        problem_.clear();
        rebuilds = 0;
        played = 0;
        caughtUp = false;
        failures_ = 0;
        notices = RoomNotices{};
    }
    // Comes after the reset, since Keep looks at the last event held, and an older room's "ended"
    // would make it report none.
    if (newRoom) Keep();
    // following_ stays true during a retry pause as well, so a second wait is not started beside
    // the pending one.
    if (!following_ && problem_.empty()) Follow(0);
}

void RoomSession::Leave() {
    // Remembered before the reset, so that onKeep is told only if there was a room to forget.
    const bool had = room_.has_value();
    room_.reset();
    failures_ = 0;
    notices = RoomNotices{};
    turnClock_.SetDeadline(0);
    events_.clear();
    started_ = false;
    problem_.clear();
    rebuilds = 0;
    played = 0;
    caughtUp = false;
    NewGeneration();
    if (had) Keep();
}

void RoomSession::ReadAgain() {
    if (!room_) return;
    // Ends the wait in flight before the log is emptied; its answer would otherwise be matched
    // against the emptied list. started_ and rebuilds are kept, as the room is the same.
    NewGeneration();
    events_.clear();
    after_ = kNoEventsYet;
    played = 0;
    caughtUp = false;
    Follow(0);
}

void RoomSession::GiveUp(const std::string& why) {
    NewGeneration();
    // While this is not empty, Adopt does not start following again; Leave or adopting a different
    // room clears it.
    problem_ = why;
}

void RoomSession::Poll() {
    if (!retryAt_ || !clock || clock() < *retryAt_) return;
    // Cleared before asking, so one due time gives one try; a new failure sets the next.
    retryAt_.reset();
    Follow(0);
}

void RoomSession::NewGeneration() {
    // Raised before CancelWait, so the cancelled wait's callback finds itself stale even if it
    // runs during that call.
    ++generation_;
    retryAt_.reset();
    // The wait for the older room's events ends now, unanswered.
    if (following_ && rooms_) rooms_->CancelWait();
    following_ = false;
}

void RoomSession::Follow(int delaySeconds) {
    if (!room_ || !rooms_) return;
    following_ = true;
    auto wait = rooms_->Events(room_->code, after_, delaySeconds);
    wait->OnEnded([this, alive = alive_, generation = generation_](const Pending<EventBatch>& done) {
        if (!*alive) return;
        if (generation != generation_) return;  // a room left: its wait was cut short
        if (done.failed()) {
            // A lasting error stops the log and is shown through problem(); failures_ goes back to
            // 0 so that reconnecting() does not claim another try is coming.
            if (Lasting(done.errorCode())) {
                following_ = false;
                failures_ = 0;
                problem_ = done.errorMessage();
                return;
            }
            ++failures_;
            const int pause = ReconnectDelaySeconds(failures_);
            // Without a clock Poll can never find a retry due, so the pause is handed to the
            // client with the request.
            if (!clock) {
                Follow(pause);
                return;
            }
            // With the clock at 100 and a pause of 4, Poll asks again once the clock reads 104.
            // Until then following_ stays true.
            retryAt_ = clock() + pause;
            return;
        }
        failures_ = 0;
        Take(done.result());
        // Checked after Take, so an "ended" in this very batch stops the loop, and Keep then
        // reports no room to return to.
        const bool over = !events_.empty() && events_.back().type == "ended";
        if (over) {
            following_ = false;
            Keep();
        }
        else Follow(0);
    });
}

void RoomSession::Take(const EventBatch& batch) {
    turnClock_.Learn(batch.serverNow, Now());
    // An event's n is its index in events_. With 3 events held, a batch of n 2, 3 and 4 skips 2
    // and appends 3 and 4.
    for (const auto& e : batch.events) {
        // Each event once, in the log's order, whatever a retry answered twice.
        if (e.n != static_cast<std::int64_t>(events_.size())) continue;
        events_.push_back(e);
        if (e.type == "started") started_ = true;
        // An event without a deadline leaves the current one running; only "ended" sets it to 0.
        if (e.deadline > 0) turnClock_.SetDeadline(e.deadline);
        if (e.type == "ended") turnClock_.SetDeadline(0);
        if (e.type == "joined" && room_ && e.seat >= 0 && e.seat < static_cast<int>(room_->seats.size())) {
            // Filling in the seat here lets mySeat find the player by user id without another
            // Refresh.
            auto& seat = room_->seats[static_cast<std::size_t>(e.seat)];
            seat.displayName = e.displayName;
            seat.userId = e.userId;
        }
    }
    // Never moves back, so a late or repeated batch cannot make the next wait ask for events
    // already held.
    if (batch.next > after_) after_ = batch.next;
}

void RoomSession::Keep() {
    if (!onKeep) return;
    const bool over = !events_.empty() && events_.back().type == "ended";
    const auto seat = mySeat();
    // A room is kept only while the player has a seat in it and neither the log nor the room's own
    // record says it has ended.
    if (room_ && seat && !over && !room_->ended) onKeep(std::make_pair(room_->code, *seat));
    else onKeep(std::nullopt);
}

std::optional<int> RoomSession::mySeat() const {
    const auto user = accounts_.CurrentUser();
    if (!room_ || !user) return std::nullopt;
    // The seat named in the server's answer comes first; the search by user id serves rooms
    // reported without one.
    if (room_->seat) return room_->seat;
    for (std::size_t i = 0; i < room_->seats.size(); ++i)
        if (room_->seats[i].userId == user->id) return static_cast<int>(i);
    return std::nullopt;
}

bool RoomSession::isHost() const {
    const auto user = accounts_.CurrentUser();
    return room_ && user && room_->host == user->id;
}

}  // namespace online
