#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "account_service.h"
#include "clock.h"
#include "principal.h"
#include "room_lookup_limit.h"
#include "room_match.h"
#include "room_settings.h"
#include "room_waiters.h"
#include "storage.h"

namespace ludo::service {

// Online rooms with the server as referee: every step is checked against the rules and appended
// to the room's log in storage, so any server on the same storage serves any room.
class RoomService {
public:
    // Runs a job on some worker thread; the waits' wakes hand their reads to it.
    using Runner = std::function<void(std::function<void()>)>;
    using Answer = std::function<void(Result<nlohmann::json>)>;

    RoomService(Storage& storage, AccountService& accounts, const Clock& clock, RoomSettings settings);
    ~RoomService();

    Result<nlohmann::json> Create(const Principal& who, std::string_view body);
    Result<nlohmann::json> Join(const Principal& who, std::string_view code);
    Result<nlohmann::json> Start(const Principal& who, std::string_view code);
    Result<nlohmann::json> Act(const Principal& who, std::string_view code, std::string_view body);
    Result<nlohmann::json> Get(const Principal& who, std::string_view code);
    // Quick match: joins the queue of rooms of `players` ({"players": 2|4, "wait": seconds}),
    // leaves it, or looks where the caller stands. Each answers {"queued", "players", "deadline",
    // "room"}: the room once the caller is seated in one.
    Result<nlohmann::json> QuickJoin(const Principal& who, std::string_view body);
    Result<nlohmann::json> QuickLeave(const Principal& who);
    Result<nlohmann::json> QuickState(const Principal& who);
    // The events numbered `from` on, at most one answer's worth: {"events", "next"}.
    Result<nlohmann::json> Events(const Principal& who, std::string_view code, std::int64_t from);
    // As Events, but when there is nothing yet, answers when the log grows or `waitSeconds`
    // have passed, holding no thread meanwhile. `answer` runs once.
    void AwaitEvents(const Principal& who, std::string code, std::int64_t from, std::int64_t waitSeconds,
                     Answer answer, Runner run);
    // As AwaitEvents, for a caller that must not wait on storage (a socket's own thread), as far
    // as what this server holds in memory answers: the wait and its wakes run on `quick`, and
    // only a wake that memory cannot answer goes to `run`, to read the storage. False, with
    // nothing run, when the storage must be read first.
    bool AwaitEventsInMemory(const Principal& who, const std::string& code, std::int64_t from,
                             std::int64_t waitSeconds, Answer answer, Runner quick, Runner run);

    // Plays for the seats whose time is up, answers the waits that are due, deletes expired rooms;
    // answers when (Unix milliseconds) it is next due, as far as this server knows.
    std::int64_t Tick();
    // Told of each later time by which Tick is due: an append here or on another server starts
    // a turn's time, a wait brings its deadline.
    using TimerWake = std::function<void(std::int64_t dueMillis)>;
    void SetTimerWake(TimerWake wake);
    std::int64_t NowMillis() const { return clock_.NowMillis(); }
    // Answers every wait at once, and every later one without waiting: the server is stopping.
    void StopWaiting() { waiters_.Close(); }

    const RoomSettings& settings() const { return settings_; }
    std::size_t waiting() const { return waiters_.size(); }

private:
    struct Loaded {
        RoomRecord record;
        RoomMatch match;
        // The newest events as stored, numbered from tailFrom: waits woken by an append read
        // them here instead of from storage.
        std::vector<std::string> tail;
        std::int64_t tailFrom = 0;
        void Remember(const std::vector<std::string>& texts);
    };
    std::optional<nlohmann::json> CachedEvents(const std::string& code, std::int64_t from);
    static std::optional<nlohmann::json> TailEvents(const Loaded& room, std::int64_t from);
    // The events from `from` as memory knows them: an answer, or none yet (`pending`), or
    // nothing when only the storage can tell.
    struct Remembered {
        bool pending = false;
        std::optional<nlohmann::json> answer;
    };
    std::optional<Remembered> RememberedEvents(const std::string& code, std::int64_t from);
    struct MemoryWait;
    void AwaitInMemory(const std::shared_ptr<MemoryWait>& wait);
    void ResumeInMemory(const std::shared_ptr<MemoryWait>& wait);
    // Notices of other servers' appends to the room so far (under cacheMutex_); a cached room is
    // current when it was stored or read at the count that holds now.
    std::uint64_t NoticesOf(const std::string& code) const;
    void MarkCurrent(const std::string& code, std::uint64_t notices);
    Result<std::shared_ptr<const Loaded>> Load(std::string_view code);
    // The room as the caller may see it: a miss counts against the caller's lookups, and while
    // those are locked only a room the caller sits in is answered.
    Result<std::shared_ptr<const Loaded>> LoadFor(const Principal& who, std::string_view code);
    // Appends the events if the log has not grown meanwhile: the first one's number, or none
    // when another step came first.
    // `keepsTurnTime`: the events are no steps (reactions), so the turn's time runs on.
    Result<std::optional<std::int64_t>> Commit(const Loaded& room, std::vector<nlohmann::json> events,
                                               bool keepsTurnTime);
    Result<nlohmann::json> React(const Principal& who, const std::string& userId, std::string_view code,
                                 const nlohmann::json& fields);
    // `caller` is null when the server plays for a seat itself.
    template <class Decide>
    Result<nlohmann::json> Decided(const Principal* caller, std::string_view code, Decide decide);
    void AwaitUntil(const Principal& who, std::string code, std::int64_t from, std::int64_t deadline,
                    Answer answer, Runner run);
    // True when it appended a step.
    bool PlayFor(const std::string& code, std::int64_t nowMillis);
    // Plays the computer seats' turns that are due now, one after another.
    void PlayComputerTurns(const std::string& code);
    // Forms the quick rooms of `players` whose seats are all wanted or whose wait is over.
    void FormQuickRooms(std::int64_t players);
    Result<std::string> CreateQuickRoom(const std::vector<QuickTicket>& group, const std::string& code);
    Result<nlohmann::json> QuickAnswer(const Principal& who, const std::optional<QuickTicket>& ticket);
    void WakeTimerBy(std::int64_t dueMillis);
    nlohmann::json RoomJson(const Loaded& room, const std::string& userId) const;

    Storage& storage_;
    AccountService& accounts_;
    const Clock& clock_;
    RoomSettings settings_;
    RoomLookupLimit lookups_;
    RoomWaiters waiters_;
    std::mutex cacheMutex_;
    std::unordered_map<std::string, std::shared_ptr<const Loaded>> cache_;
    std::unordered_map<std::string, std::uint64_t> notices_;
    std::uint64_t noticesOfAll_ = 0;  // a notice for every room (the feed lost its connection)
    std::unordered_map<std::string, std::uint64_t> currentAt_;
    std::int64_t nextExpiry_ = 0;
    std::mutex timerWakeMutex_;
    TimerWake timerWake_;
    std::unique_ptr<RoomEventFeed> feed_;  // last: it calls into the waiters until it is gone
};

}  // namespace ludo::service
