/*
 * Exercises ludo's room service end to end: creating and joining rooms, playing by intents or by
 * the turn timer, waiting for events, and sharing one storage between servers. The parameterised
 * tests build on a fixture that signs up five accounts and opens a server on the backend under
 * test. Time comes from a manual clock, so nothing expires until a test advances it and calls
 * Tick, while waits for other threads are bounded by real time. Most checks compare a room's view
 * with its numbered event log, whose length shows whether a step was recorded. Plain tests at the
 * end cover notice texts, room codes and the registry of waiters without a server.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "backend_fixture.h"
#include "fairdice/fair_dice.h"
#include "server/postgres/room_notice.h"
#include "server/core/room_code.h"
#include "rules/match_state.h"
#include "server/core/service.h"
#include "service_instance.h"
#include "test_server.h"

namespace ludo::service {
namespace {

using nlohmann::json;

using Instance = testing::ServiceInstance;

// Every server a test opens through NewInstance shares the fixture's clock and settings, so
// advancing the clock moves time for all of them at once.
class RoomServiceTest : public testing::BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // A return inside the base SetUp leaves only that function, so a skipped backend has to be
        // noticed here before a storage is opened.
        if (IsSkipped()) return;
        // Set before the instance is built from the settings. Tests that create several rooms with
        // one account have to stay within these five.
        settings_.rooms.creationsPerAccount.maxEvents = 5;
        a_ = NewInstance();
        for (int i = 0; i < 5; ++i) {
            auto signedIn = a_->service.accounts().SignUp("p" + std::to_string(i) + "@rooms.test", "password1",
                                                          "Player " + std::to_string(i), "10.0.0." + std::to_string(i));
            // A fatal failure in SetUp keeps the test body from running, so a body can rely on
            // players_ holding five entries.
            ASSERT_TRUE(signedIn) << signedIn.error().message;
            players_.push_back(Principal::User(signedIn->user.id));
        }
    }

    // Each call opens the storage again, so a second instance acts as another server on the same
    // data. A test that changes settings_ needs a new instance built afterwards.
    std::unique_ptr<Instance> NewInstance() { return std::make_unique<Instance>(OpenStorage(), clock_, settings_); }

    // A room of `n` with players 0 .. n-1 seated in order.
    std::string FilledRoom(int n, RoomService& rooms) {
        // Player 0 becomes the host, and joining in index order makes the seat number equal the
        // index into players_, which PlayerAt relies on. Once full, a room for two holds 3 events
        // and a room for four holds 5.
        auto room = rooms.Create(players_[0], json{{"players", n}}.dump());
        EXPECT_TRUE(room) << room.error().message;
        const std::string code = (*room)["code"];
        for (int i = 1; i < n; ++i) EXPECT_TRUE(rooms.Join(players_[static_cast<std::size_t>(i)], code));
        return code;
    }
    std::string StartedRoom(int n, RoomService& rooms) {
        auto code = FilledRoom(n, rooms);
        // Starting adds one event, so a started room for two stands at 4 events and one for four
        // at 6; several tests count from these numbers.
        EXPECT_TRUE(rooms.Start(players_[0], code));
        return code;
    }

    // Success becomes the value-initialised ErrorCode, which lets a table of cases expect success
    // by naming ErrorCode{}.
    static ErrorCode CodeOf(const Result<json>& r) { return r ? ErrorCode{} : r.error().code; }

    // Fits only rooms seated by FilledRoom, and only while a match runs: an ended room has a null
    // turn and so no seat to look up.
    const Principal& PlayerAt(const json& room) { return players_[room["turn"]["seat"].get<std::size_t>()]; }

    // Lets every seat's time run out until the match ends.
    json PlayOutByTimer(const std::string& code, std::vector<RoomService*> servers) {
        json room;
        // The bound stops a match that makes no progress from looping for good. The last view read
        // is returned either way, so callers must check `ended` themselves.
        for (int tick = 0; tick < 20'000; ++tick) {
            room = *servers.front()->Get(players_[0], code);
            if (room["ended"]) break;
            clock_.AdvanceMillis(settings_.rooms.turnMillis);
            // The servers take turns: with two of them, even ticks go to the first and odd ones to
            // the second, while the room is read through the first throughout.
            servers[static_cast<std::size_t>(tick) % servers.size()]->Tick();
        }
        return room;
    }

    std::vector<json> AllEvents(RoomService& rooms, const std::string& code) {
        std::vector<json> all;
        // Follows `next` from page to page until an empty one comes back, so the result does not
        // depend on how many events a page holds.
        for (std::int64_t from = 0;;) {
            auto page = rooms.Events(players_[0], code, from);
            EXPECT_TRUE(page);
            if (!page || (*page)["events"].empty()) return all;
            for (auto& e : (*page)["events"]) all.push_back(e);
            from = (*page)["next"];
        }
    }

    // Members are destroyed in reverse order, so the instances declared below are gone before the
    // clock and settings they were built with.
    ManualClock clock_;
    ServiceSettings settings_ = testing::TestServiceSettings();
    std::unique_ptr<Instance> a_;
    std::unique_ptr<Instance> b_;
    std::vector<Principal> players_;
};

TEST_P(RoomServiceTest, CreateJoinRejoinAndStartFillSeatsInTurnOrder) {
    auto& rooms = a_->rooms();
    auto created = rooms.Create(players_[0], R"({"players": 4})");
    ASSERT_TRUE(created) << created.error().message;
    const std::string code = (*created)["code"];
    EXPECT_TRUE(NormalisedRoomCode(code));
    EXPECT_EQ((*created)["seat"], 0);
    // The commitment is shown from the creation on, while the seed stays null until the match has
    // ended; only then can a player check the dice against it.
    EXPECT_EQ((*created)["commitment"].get<std::string>().size(), 64u);
    EXPECT_TRUE((*created)["seed"].is_null());

    for (int i = 1; i < 4; ++i) {
        auto joined = rooms.Join(players_[static_cast<std::size_t>(i)], code);
        ASSERT_TRUE(joined) << joined.error().message;
        EXPECT_EQ((*joined)["seat"], i);
    }
    // Lower case is the same code; a second join by a seated account is a rejoin.
    std::string lower = code;
    // The cast to unsigned char matters because std::tolower is undefined for negative values
    // other than EOF.
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto rejoined = rooms.Join(players_[2], lower);
    ASSERT_TRUE(rejoined);
    // The seat found is the one the account already held. Four seats leave five events, so a count
    // of six would mean that the rejoin had been logged.
    EXPECT_EQ((*rejoined)["seat"], 2);
    EXPECT_EQ((*rejoined)["events"], 5) << "a rejoin appends nothing";

    auto started = rooms.Start(players_[0], code);
    ASSERT_TRUE(started);
    const auto& seats = (*started)["seats"];
    const std::vector<std::string> colours{"RED", "GREEN", "YELLOW", "BLUE"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(seats[i]["colour"], colours[i]);
        EXPECT_EQ(seats[i]["displayName"], "Player " + std::to_string(i));
    }
    EXPECT_EQ((*started)["turn"]["colour"], "RED");
    EXPECT_EQ((*started)["turn"]["phase"], "roll");

    // With two players the second seat is YELLOW, where a room for four has GREEN. Colours belong
    // to the seats from the creation on, even while nobody sits there.
    auto two = rooms.Create(players_[1], R"({"players": 2})");
    ASSERT_TRUE(two);
    EXPECT_EQ((*two)["seats"][1]["colour"], "YELLOW");
    EXPECT_TRUE((*two)["seats"][1]["userId"].is_null());
}

TEST_P(RoomServiceTest, LifecycleRefusalsHaveTheirOwnCodes) {
    auto& rooms = a_->rooms();
    // Player 0 creates four rooms in this test, one below the limit of five. A further room for
    // the same account would use up the last one.
    const auto open = FilledRoom(3, rooms);
    auto twoSeats = rooms.Create(players_[0], R"({"players": 2})");
    ASSERT_TRUE(twoSeats);
    const std::string waiting = (*twoSeats)["code"];
    const auto full = FilledRoom(2, rooms);
    const auto started = StartedRoom(2, rooms);
    // Holds finished results, not inputs: the calls run while the table is being built, in the
    // order of its rows, and the loop only compares.
    struct Case {
        const char* what;
        Result<json> result;
        ErrorCode code;
    };
    // A text that cannot be a code gets the same RoomNotFound as a well-formed code without a
    // room, so callers need not tell the two apart.
    const Case cases[] = {
        {"unknown code", rooms.Join(players_[1], "ZZZZZZ"), ErrorCode::RoomNotFound},
        {"not a code", rooms.Get(players_[1], "0O1IL!"), ErrorCode::RoomNotFound},
        {"full room", rooms.Join(players_[4], full), ErrorCode::RoomFull},
        {"start by a guest", rooms.Start(players_[1], open), ErrorCode::NotHost},
        {"start with a free seat", rooms.Start(players_[0], waiting), ErrorCode::RoomNotFull},
        {"start twice", rooms.Start(players_[0], started), ErrorCode::AlreadyStarted},
        {"join after the start", rooms.Join(players_[4], started), ErrorCode::AlreadyStarted},
        {"roll before the start", rooms.Act(players_[0], open, R"({"type": "roll"})"), ErrorCode::RoomNotStarted},
        {"players out of range", rooms.Create(players_[1], R"({"players": 5})"), ErrorCode::InvalidArgument},
        {"players missing", rooms.Create(players_[1], "{}"), ErrorCode::InvalidArgument},
        {"not JSON", rooms.Create(players_[1], "{"), ErrorCode::MalformedJson},
        {"operator", rooms.Create(Principal::OperatorAccess(), R"({"players": 2})"), ErrorCode::PermissionDenied},
    };
    for (const auto& c : cases) EXPECT_EQ(CodeOf(c.result), c.code) << c.what;
}

TEST_P(RoomServiceTest, IntentsOutOfTurnOrRuleAreRefusedAndTheMatchGoesOn) {
    auto& rooms = a_->rooms();
    const auto code = StartedRoom(4, rooms);
    // The padding goes inside a string field, so the body stays valid JSON and can only be refused
    // for its length.
    const std::string big(2000, ' ');
    // Holds inputs, unlike the table of lifecycle refusals: each intent is sent from the loop, and
    // all of them meet the same unchanged room.
    struct Case {
        const char* what;
        const Principal& who;
        std::string body;
        ErrorCode code;
    };
    // Player 0 is to roll and the log holds six events, so an intent made at 2 is behind the room.
    // A seat named in the body must be the caller's own, which is checked apart from whose turn it
    // is.
    const Case cases[] = {
        {"roll out of turn", players_[1], R"({"type": "roll"})", ErrorCode::NotYourTurn},
        {"another's seat", players_[1], R"({"type": "roll", "seat": 0})", ErrorCode::NotYourSeat},
        {"no seat at all", players_[4], R"({"type": "roll"})", ErrorCode::NotYourSeat},
        {"move when a roll is due", players_[0], R"({"type": "move", "token": 1})", ErrorCode::WrongPhase},
        {"stale view", players_[0], R"({"type": "roll", "at": 2})", ErrorCode::StaleIntent},
        {"unknown type", players_[0], R"({"type": "jump"})", ErrorCode::InvalidArgument},
        {"token out of range", players_[0], R"({"type": "move", "token": 5})", ErrorCode::InvalidArgument},
        {"oversized body", players_[0], R"({"type": "roll", "pad": ")" + big + "\"}", ErrorCode::TooLarge},
    };
    for (const auto& c : cases) EXPECT_EQ(CodeOf(rooms.Act(c.who, code, c.body)), c.code) << c.what;
    EXPECT_EQ((*rooms.Get(players_[0], code))["events"], 6) << "no refusal appended anything";

    // Roll in turn until a roll offers tokens; then a token not offered is refused, an offered one walks.
    bool tried = false;
    for (int i = 0; i < 400 && !tried; ++i) {
        auto room = *rooms.Get(players_[0], code);
        // Refers into players_ and not into `room`, so it keeps naming the one who rolled after
        // `room` is read again below.
        const auto& player = PlayerAt(room);
        auto rolled = rooms.Act(player, code, R"({"type": "roll"})");
        ASSERT_TRUE(rolled) << rolled.error().message;
        room = *rooms.Get(players_[0], code);
        // The roll offered nothing, so no move is due and the next round reads whose turn it is.
        if (room["turn"]["phase"] != "move") continue;
        const auto offered = room["turn"]["offered"].get<std::vector<int>>();
        EXPECT_EQ(CodeOf(rooms.Act(player, code, R"({"type": "roll"})")), ErrorCode::WrongPhase);
        // Looks for one token outside the offer. If all four are offered there is none to try, and
        // the search goes on with a later roll.
        for (int token = 1; token <= 4 && !tried; ++token) {
            if (std::find(offered.begin(), offered.end(), token) != offered.end()) continue;
            EXPECT_EQ(CodeOf(rooms.Act(player, code, json{{"type", "move"}, {"token", token}}.dump())),
                      ErrorCode::NotOffered);
            tried = true;
        }
        // An offered token is moved whether or not a refusal was tried; otherwise the next roll
        // would be refused with WrongPhase.
        auto moved = rooms.Act(player, code, json{{"type", "move"}, {"token", offered.front()}}.dump());
        ASSERT_TRUE(moved) << moved.error().message;
        const auto events = AllEvents(rooms, code);
        EXPECT_EQ(events.back()["type"], "moved");
        EXPECT_EQ(events.back()["token"], offered.front());
        // An accepted intent answers with the number of the event it appended, here the last one
        // in the log.
        EXPECT_EQ((*moved)["accepted"], events.back()["n"]);
    }
    EXPECT_TRUE(tried) << "no roll offered fewer than four tokens";
}

// The log replayed by a client: every step the rules take for the rolls and choices it holds.
rules::MatchState ReplayLocally(const std::vector<json>& events) {
    // The first event carries the number of players, so the log must be complete from its start
    // and not empty.
    rules::MatchState m = rules::NewMatch(static_cast<std::int32_t>(events.front()["players"].get<int>()));
    int pending = 0;
    for (const auto& e : events) {
        if (e["type"] == "rolled") {
            pending = e["value"];
            // A roll without offered tokens has no `moved` event after it, so it is played at
            // once. Otherwise the value is kept until the choice arrives.
            if (e["offered"].empty()) m = rules::Play(m, pending).next;
        } else if (e["type"] == "moved") {
            // A null token names no choice, so the computer's rule makes it again from the same
            // state and roll.
            m = e["token"].is_null() ? rules::PlayForComputer(m, pending).next
                                     : rules::Play(m, pending, e["token"].get<int>()).next;
        }
    }
    return m;
}

TEST_P(RoomServiceTest, TheTurnTimerPlaysAWholeRoomToItsEndWithVerifiableDice) {
    auto& rooms = a_->rooms();
    const auto code = StartedRoom(4, rooms);
    const auto room = PlayOutByTimer(code, {&rooms});
    ASSERT_TRUE(room["ended"]) << room.dump();
    EXPECT_EQ(room["places"].size(), 3u) << "four players end with the third winner";
    EXPECT_TRUE(room["turn"].is_null());

    const auto events = AllEvents(rooms, code);
    EXPECT_EQ(events.back()["type"], "ended");
    std::vector<int> rolls;
    for (std::size_t i = 0; i < events.size(); ++i) {
        // Event numbers start at 0 and have no gaps, so an index into `events` can serve as `n` in
        // the updates further down.
        EXPECT_EQ(events[i]["n"], i);
        if (events[i]["type"] == "rolled") {
            EXPECT_TRUE(events[i]["auto"]);
            // `roll` counts dice only, from 0, apart from the event number: it has to equal the
            // count of rolls collected so far.
            EXPECT_EQ(events[i]["roll"], rolls.size());
            rolls.push_back(events[i]["value"]);
        }
    }
    EXPECT_EQ(room["rolls"].get<std::vector<int>>(), rolls);
    const auto seed = fairdice::SeedFromHex(events.back()["seed"].get<std::string>());
    ASSERT_TRUE(seed);
    EXPECT_EQ(room["seed"], events.back()["seed"]);
    // Checks both halves of the promise: that the revealed seed belongs to the commitment shown at
    // the creation, and that it yields this very sequence of rolls.
    EXPECT_TRUE(fairdice::Verify(*seed, room["commitment"].get<std::string>(), rolls).ok());

    // Replays the log with the rules alone and compares each colour's steps with the server's
    // view, so the log has to hold all that is needed to rebuild the match.
    const auto local = ReplayLocally(events);
    EXPECT_TRUE(local.ended);
    for (auto colour : rules::ColoursInPlay(4)) {
        const auto id = std::string(rules::Id(colour));
        EXPECT_EQ(room["steps"][id].get<std::vector<int>>(),
                  std::vector<int>(local.steps[static_cast<std::size_t>(rules::Index(colour))].begin(),
                                   local.steps[static_cast<std::size_t>(rules::Index(colour))].end()))
            << id;
    }
    EXPECT_EQ(CodeOf(rooms.Act(players_[0], code, R"({"type": "roll"})")), ErrorCode::RoomEnded);
    // The end takes precedence over the room being full: an account without a seat is told
    // RoomEnded, not RoomFull.
    EXPECT_EQ(CodeOf(rooms.Join(players_[4], code)), ErrorCode::RoomEnded);

    // A stored roll altered afterwards no longer matches the revealed seed.
    std::size_t victim = 0;
    while (events[victim]["type"] != "rolled" || events[victim]["roll"] != 5) ++victim;
    auto altered = events[victim];
    // Turns the roll into another valid face: 4 becomes 5 and 6 becomes 1. The value stays in
    // range, so only the comparison with the seed can expose it.
    altered["value"] = altered["value"].get<int>() % 6 + 1;
    database().ExecSql("UPDATE room_events SET event = '" + altered.dump() + "' WHERE code = '" + code +
                       "' AND n = " + std::to_string(victim));
    std::vector<int> stored;
    for (const auto& e : AllEvents(rooms, code)) {
        if (e["type"] == "rolled") stored.push_back(e["value"]);
    }
    const auto verdict = fairdice::Verify(*seed, room["commitment"].get<std::string>(), stored);
    // The commitment depends on the seed and not on the stored rolls, so it still matches. The
    // fault is located instead, at index 5, which is the sixth roll.
    EXPECT_TRUE(verdict.commitmentMatches);
    EXPECT_EQ(verdict.firstWrongRoll, 5u);

    // A stored event that is no JSON at all is a storage fault, answered as one.
    database().ExecSql("UPDATE room_events SET event = '{' WHERE code = '" + code + "' AND n = 3");
    EXPECT_EQ(CodeOf(rooms.Events(players_[0], code, 0)), ErrorCode::StorageFailure);
}

TEST_P(RoomServiceTest, RoomCreationIsLimitedPerAccount) {
    auto& rooms = a_->rooms();
    // The clock stands still, so all six creations fall at the same moment and the sixth is the
    // first past the limit.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(rooms.Create(players_[0], R"({"players": 2})"));
    EXPECT_EQ(CodeOf(rooms.Create(players_[0], R"({"players": 2})")), ErrorCode::TooManyAttempts);
    EXPECT_TRUE(rooms.Create(players_[1], R"({"players": 2})")) << "another account is not limited";
}

TEST_P(RoomServiceTest, RoomsWithoutEventsExpire) {
    auto& rooms = a_->rooms();
    const auto idle = FilledRoom(2, rooms);
    // The first room is one second short of its expiry when the second is created. Two seconds
    // later the first is one second past it, while the second is only two seconds old.
    clock_.Advance(settings_.rooms.expirySeconds - 1);
    const auto fresh = FilledRoom(2, rooms);
    clock_.Advance(2);
    rooms.Tick();
    EXPECT_EQ(CodeOf(rooms.Get(players_[0], idle)), ErrorCode::RoomNotFound);
    EXPECT_EQ(CodeOf(rooms.Events(players_[0], idle, 0)), ErrorCode::RoomNotFound);
    // A client that has already read two events gets the same refusal and not an empty page, which
    // would look like a quiet room.
    EXPECT_EQ(CodeOf(rooms.Events(players_[0], idle, 2)), ErrorCode::RoomNotFound);
    EXPECT_TRUE(rooms.Get(players_[0], fresh));
}

// The answer of one wait, which may come on another thread (PostgreSQL's notifications have one).
class Answered {
public:
    // The callback keeps a bare pointer to this object, so the object must outlive every wait
    // still open with it.
    RoomService::Answer Catch() {
        return [this](Result<json> r) {
            std::lock_guard lock(mutex_);
            answer_ = std::move(r);
            // Notified under the lock, so a thread in Take cannot return and destroy the object
            // while the notification is still running.
            arrived_.notify_all();
        };
    }
    // Looks without waiting. It is true before an answer comes and again once Take has removed it.
    bool Pending() {
        std::lock_guard lock(mutex_);
        return !answer_;
    }
    // Waits for it (bounded: a missing answer fails the test instead of hanging it).
    std::optional<Result<json>> Take() {
        // The outer optional says whether an answer came at all, the inner Result whether it was a
        // success; hence tests check `x && *x` and read through `**x`.
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, std::chrono::seconds(20), [this] { return answer_.has_value(); });
        // Emptying the slot lets one object serve several waits in turn without an old answer
        // passing for a new one.
        return std::exchange(answer_, std::nullopt);
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::optional<Result<json>> answer_;
};

// True once `holds` does; false only after a bound no working server comes near.
template <class Condition>
bool Eventually(Condition holds) {
    // Measured in real time, since the manual clock stands still while other threads work. The
    // condition may run many times, so it must bear repeating; one caller ticks the server inside
    // it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST_P(RoomServiceTest, AWaitIsAnsweredByTheNextEventOrAtItsDeadline) {
    auto& rooms = a_->rooms();
    const auto code = FilledRoom(2, rooms);
    // Runs a job on the spot, on whichever thread hands it over, so an answer that is ready
    // arrives before AwaitEvents returns.
    const auto inline_ = [](std::function<void()> job) { job(); };
    Answered answered;

    rooms.AwaitEvents(players_[1], code, 0, 25, answered.Catch(), inline_);
    EXPECT_FALSE(answered.Pending()) << "events already there answer at once";
    auto first = answered.Take();
    ASSERT_TRUE(first && *first);
    // The full room's events are numbered 0 to 2, so a reader that has them all asks from 3 next.
    EXPECT_EQ((**first)["next"], 3);

    rooms.AwaitEvents(players_[1], code, 3, 25, answered.Catch(), inline_);
    EXPECT_TRUE(answered.Pending());
    // A late notification of the room's earlier events (PostgreSQL's come on their own thread)
    // wakes the wait, which finds nothing new and registers again: it is counted once settled.
    EXPECT_TRUE(Eventually([&] { return rooms.waiting() == 1u; })) << rooms.waiting() << " waiting";
    ASSERT_TRUE(rooms.Start(players_[0], code));
    auto woken = answered.Take();
    ASSERT_TRUE(woken && *woken);
    EXPECT_EQ((**woken)["events"][0]["type"], "started");

    // From 4 there is nothing to read yet. At 9 of 10 seconds the wait must still hold, and at
    // exactly 10 it ends with an empty page and an unchanged `next`.
    rooms.AwaitEvents(players_[1], code, 4, 10, answered.Catch(), inline_);
    clock_.Advance(9);
    rooms.Tick();
    EXPECT_TRUE(answered.Pending());
    clock_.Advance(1);
    // A wait that a late notification had woken registers again; the server's timer, told of
    // its deadline, ticks once more then, as the test does here.
    EXPECT_TRUE(Eventually([&] {
        rooms.Tick();
        return !answered.Pending();
    }));
    auto timedOut = answered.Take();
    ASSERT_TRUE(timedOut && *timedOut);
    EXPECT_TRUE((**timedOut)["events"].empty());
    EXPECT_EQ((**timedOut)["next"], 4);

    // One second over the longest wait. The refusal comes through the same callback as any other
    // answer, not as a return value.
    rooms.AwaitEvents(players_[1], code, 4, 26, answered.Catch(), inline_);
    auto refused = answered.Take();
    ASSERT_TRUE(refused);
    EXPECT_EQ(CodeOf(*refused), ErrorCode::InvalidArgument);
}

// Turn times shorter than a second run out to the millisecond, and the timer is told when it is
// next due: at the oldest turn's end, else at the nearest wait's deadline, else idle for long.
TEST_P(RoomServiceTest, ASubSecondTurnRunsOutToTheMillisecondAndTickSaysWhenItIsNextDue) {
    settings_.rooms.turnMillis = 50;
    // A server of its own for the short turn time. Only this one is ticked here, so the steps
    // counted below are its work.
    auto b = NewInstance();
    auto& rooms = b->rooms();
    const auto code = FilledRoom(2, rooms);
    // Tick returns a moment on the clock in milliseconds, not a duration, so the present time is
    // subtracted.
    EXPECT_GE(rooms.Tick() - clock_.NowMillis(), 1'000) << "no turn runs: nothing is due soon";

    rooms.AwaitEvents(players_[1], code, 3, 10, [](Result<json>) {}, [](std::function<void()> job) { job(); });
    // Counted once a late notification of the room's earlier events, which wakes the wait for a
    // moment, has settled.
    const auto waitEnds = (clock_.NowSeconds() + 10) * 1000;
    EXPECT_TRUE(Eventually([&] { return rooms.Tick() == waitEnds; })) << "the wait's deadline";
    // Moves the start away from the moment the wait began. Times kept in whole seconds could not
    // give both started + 50 and started + 100 below.
    clock_.AdvanceMillis(7);
    ASSERT_TRUE(rooms.Start(players_[0], code));
    const auto started = clock_.NowMillis();
    EXPECT_EQ((*rooms.Get(players_[0], code))["turn"]["deadline"], started + 50);
    EXPECT_EQ(rooms.Tick(), started + 50);

    clock_.AdvanceMillis(49);
    rooms.Tick();
    EXPECT_EQ((*rooms.Get(players_[0], code))["events"], 4) << "a millisecond is left";
    clock_.AdvanceMillis(1);
    // One tick plays one step: the roll takes the room from 4 events to 5, and the next deadline
    // lies another 50 milliseconds on.
    EXPECT_EQ(rooms.Tick(), started + 100) << "the roll played for the seat starts the next turn's time";
    const auto room = *rooms.Get(players_[0], code);
    EXPECT_EQ(room["events"], 5);
    EXPECT_EQ(AllEvents(rooms, code).back()["auto"], true);
    EXPECT_EQ(room["turn"]["deadline"], started + 100);
}

// A seat the timer plays for moves whenever its roll offers a token, even where the computer's
// own rule would pass over every one: the match stays one its people could have played.
TEST_P(RoomServiceTest, ATimerMoveTakesAnOfferedTokenWheneverTheRollOffersOne) {
    auto& rooms = a_->rooms();
    // Each match has its own dice, so three of them meet more positions. Their rooms also stay
    // within the five that player 0 may create.
    for (int match = 0; match < 3; ++match) {
        const auto code = StartedRoom(4, rooms);
        ASSERT_TRUE(PlayOutByTimer(code, {&rooms})["ended"]);
        json offered = json::array();
        for (const auto& e : AllEvents(rooms, code)) {
            // Keeps the latest offer, since a `moved` event refers to the roll before it and does
            // not repeat the tokens.
            if (e["type"] == "rolled") offered = e["offered"];
            if (e["type"] != "moved") continue;
            ASSERT_FALSE(offered.empty()) << e;
            EXPECT_NE(std::find(offered.begin(), offered.end(), e["token"]), offered.end()) << e;
        }
    }
}

// Rooms stored when their times were whole seconds are read after the storage moves them to
// milliseconds: the same room, its turn's time counted from the same moment.
TEST_P(RoomServiceTest, RoomsStoredWithTimesInSecondsAreReadInMilliseconds) {
    auto& rooms = a_->rooms();
    const auto code = StartedRoom(2, rooms);
    const auto before = *rooms.Get(players_[0], code);
    // Closed before the table changes. Assigning a new instance directly would open it while the
    // old one still held the storage.
    a_ = nullptr;
    database().ExecSql("ALTER TABLE rooms RENAME COLUMN last_event_ms TO last_event_at");
    // The division drops the milliseconds, so the comparison with `before` holds only when the
    // room's last event fell on a whole second.
    database().ExecSql("UPDATE rooms SET last_event_at = last_event_at / 1000");
    a_ = NewInstance();
    const auto after = a_->rooms().Get(players_[0], code);
    ASSERT_TRUE(after) << after.error().message;
    EXPECT_EQ(*after, before);
    // One full turn after the start, a single step must be due. A time misread during the move
    // would shift the deadline and change the count.
    clock_.AdvanceMillis(settings_.rooms.turnMillis);
    a_->rooms().Tick();
    EXPECT_EQ((*a_->rooms().Get(players_[0], code))["events"], before["events"].get<int>() + 1);
    a_ = NewInstance();
    EXPECT_TRUE(a_->rooms().Get(players_[0], code)) << "opening it again migrates nothing twice";
}

// Codes that name no room count against the caller's account and address on the storage's
// attempt counters, within their window. A lock refuses every room the caller holds no seat in,
// found or not, on every server of the storage, until it ends.
TEST_P(RoomServiceTest, UnknownCodesAreLimitedPerAccountAndPerAddress) {
    // Three misses within 60 seconds are let through, and the next one locks for 120 seconds. An
    // address gets five with the same times.
    settings_.rooms.unknownCodesPerAccount = {3, 60, 120};
    settings_.rooms.unknownCodesPerAddress = {5, 60, 120};
    a_ = NewInstance();
    auto& rooms = a_->rooms();
    // Returns a copy with an address set, so the accounts in players_ stay without one.
    const auto from = [&](std::size_t player, const std::string& address) {
        auto who = players_[player];
        who.address = address;
        return who;
    };
    // Player 2 has a seat in `seated` but none in `code`, which is what separates the allowed
    // calls from the locked ones below.
    const auto guest = from(2, "192.0.2.1");
    const auto seated = FilledRoom(3, rooms);  // players 0, 1 and 2
    auto open = rooms.Create(players_[0], R"({"players": 4})");
    ASSERT_TRUE(open);
    const std::string code = (*open)["code"];

    // Two misses stay under the limit. Were they still counted after 61 seconds, the second of the
    // next three would already be refused.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(CodeOf(rooms.Get(guest, "ZZZZZZ")), ErrorCode::RoomNotFound);
    clock_.Advance(61);
    EXPECT_TRUE(rooms.Get(guest, code)) << "a found room counts nothing";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CodeOf(rooms.Events(guest, "ZZZZZ" + std::to_string(i + 2), 0)), ErrorCode::RoomNotFound)
            << "the window has started again: miss " << i;
    // Fourth miss in the new window. The address has seen only these four as well, below its five,
    // so another account can still use it.
    EXPECT_EQ(CodeOf(rooms.Get(guest, "ZZZZZ5")), ErrorCode::TooManyAttempts) << "the miss past the limit";
    const auto locked = rooms.Get(guest, code);
    ASSERT_EQ(CodeOf(locked), ErrorCode::TooManyAttempts) << "locked: the right code answers as a wrong one";
    EXPECT_EQ(locked.error().retryAfterSeconds, 120);

    struct Case {
        const char* what;
        Result<json> result;
        ErrorCode code;
    };
    // Uses up 20 of the lock's 120 seconds. The later check for 100 shows that refused calls in
    // between do not prolong it.
    clock_.Advance(20);
    // The attempt counters live in the storage, so this server refuses the guest although it has
    // seen no miss itself.
    b_ = NewInstance();  // another server on the same storage
    const Case cases[] = {
        {"join", rooms.Join(guest, code), ErrorCode::TooManyAttempts},
        {"start", rooms.Start(guest, code), ErrorCode::TooManyAttempts},
        {"intent", rooms.Act(guest, code, R"({"type": "roll"})"), ErrorCode::TooManyAttempts},
        {"events", rooms.Events(guest, code, 0), ErrorCode::TooManyAttempts},
        {"unknown code", rooms.Join(guest, "ZZZZZZ"), ErrorCode::TooManyAttempts},
        {"from another address", rooms.Get(from(2, "192.0.2.2"), code), ErrorCode::TooManyAttempts},
        {"on another server's first miss", b_->rooms().Get(guest, "ZZZZZZ"), ErrorCode::TooManyAttempts},
        {"its own room", rooms.Get(guest, seated), ErrorCode{}},
        {"its own room's events", rooms.Events(guest, seated, 0), ErrorCode{}},
        {"another account", rooms.Get(from(3, "192.0.2.1"), code), ErrorCode{}},
    };
    for (const auto& c : cases) EXPECT_EQ(CodeOf(c.result), c.code) << c.what;
    EXPECT_EQ(CodeOf(rooms.Start(players_[0], seated)), ErrorCode{}) << "the guest's room plays on";
    EXPECT_EQ(rooms.Get(guest, "ZZZZZZ").error().retryAfterSeconds, 100);

    clock_.Advance(100);
    EXPECT_EQ(CodeOf(rooms.Get(guest, "ZZZZZZ")), ErrorCode::RoomNotFound) << "the lock has ended";
    ASSERT_TRUE(rooms.Join(guest, code)) << "and the guest may join";

    // Misses by several accounts behind one address lock that address for every account.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(CodeOf(rooms.Get(from(3 + i % 2, "192.0.2.9"), "ZZZZZZ")), ErrorCode::RoomNotFound) << i;
    // Players 3 and 4 missed three times and twice, so neither account passed its own limit. This
    // sixth miss passes the address's five, and player 1 can still join from elsewhere.
    EXPECT_EQ(CodeOf(rooms.Get(from(1, "192.0.2.9"), "ZZZZZZ")), ErrorCode::TooManyAttempts)
        << "a third account's miss from that address";
    EXPECT_EQ(CodeOf(rooms.Join(from(4, "192.0.2.9"), code)), ErrorCode::TooManyAttempts);
    EXPECT_TRUE(rooms.Join(from(1, "192.0.2.10"), code)) << "the account itself is not locked";
}

LUDO_INSTANTIATE_FOR_BACKENDS(RoomServiceTest);

// Several servers on one PostgreSQL: any of them serves any room, waits hear of appends made
// by the others, and when the time of a seat runs out on all of them only one plays it.
// Memory may be behind while the notices of a room's own appends still come back (PostgreSQL):
// each look at the room brings it up to date again.
void AwaitOnceMemoryIsCurrent(RoomService& rooms, const Principal& who, const std::string& code, std::int64_t from,
                              RoomService::Answer answer, RoomService::Runner quick, RoomService::Runner run) {
    // A refused attempt leaves the answer uncalled, so trying again with the same callback cannot
    // answer twice.
    for (int attempt = 0; attempt < 100'000; ++attempt) {
        if (rooms.AwaitEventsInMemory(who, code, from, 25, answer, quick, run)) return;
        ASSERT_TRUE(rooms.Get(who, code));
        std::this_thread::yield();
    }
    ADD_FAILURE() << "memory never caught up with the room";
}

// Waits that what the server holds in memory answers, woken by this server's own appends: on a
// storage no other server shares, neither they nor their wakes read it.
TEST_P(RoomServiceTest, AWaitInMemoryIsAnsweredAndWokenFromMemory) {
    auto& rooms = a_->rooms();
    const auto code = StartedRoom(2, rooms);
    // Events are numbered from 0, so the count is also the number the next event will get.
    const auto next = (*rooms.Get(players_[1], code))["events"].get<std::int64_t>();
    const auto inline_ = [](std::function<void()> job) { job(); };
    // Counts the jobs that waits hand to the storage runner. Direct calls such as Get do not pass
    // through it and are not counted.
    int storageRuns = 0;
    const auto storage = [&storageRuns](std::function<void()> job) {
        ++storageRuns;
        job();
    };
    Answered answered;

    // Starts two events before the end, at 2 of 4, so the answer must hold events 2 and 3 and come
    // without registering a wait.
    ASSERT_TRUE(rooms.AwaitEventsInMemory(players_[1], code, next - 2, 25, answered.Catch(), inline_, storage))
        << "events already there are in memory, current or not";
    auto known = answered.Take();
    ASSERT_TRUE(known && *known);
    EXPECT_EQ((**known)["events"].size(), 2u);
    EXPECT_EQ((**known)["next"], next);

    AwaitOnceMemoryIsCurrent(rooms, players_[1], code, next, answered.Catch(), inline_, storage);
    EXPECT_TRUE(answered.Pending());
    ASSERT_TRUE(rooms.Act(PlayerAt(*rooms.Get(players_[0], code)), code, R"({"type": "roll"})"));
    auto woken = answered.Take();
    ASSERT_TRUE(woken && *woken);
    EXPECT_EQ((**woken)["events"][0]["type"], "rolled");
    EXPECT_EQ((**woken)["next"], next + 1);

    AwaitOnceMemoryIsCurrent(rooms, players_[1], code, next + 1, answered.Catch(), inline_, storage);
    clock_.Advance(25);
    rooms.Tick();
    auto timedOut = answered.Take();
    ASSERT_TRUE(timedOut && *timedOut);
    EXPECT_TRUE((**timedOut)["events"].empty());
    EXPECT_EQ((**timedOut)["next"], next + 1);
    EXPECT_EQ(rooms.waiting(), 0u);
    // With PostgreSQL a notification may send a wake through the storage, so the count is fixed
    // only for SQLite.
    if (GetParam() == testing::Backend::Sqlite) {
        EXPECT_EQ(storageRuns, 0);
    }
}

TEST_P(RoomServiceTest, AWaitInMemoryLeavesToTheStorageWhatMemoryCannotTell) {
    auto& rooms = a_->rooms();
    const auto code = StartedRoom(2, rooms);
    const auto next = (*rooms.Get(players_[1], code))["events"].get<std::int64_t>();
    // Used for both runners, so a refused call that starts work of either kind fails the test.
    const auto never = [](std::function<void()>) { ADD_FAILURE() << "nothing was to run"; };
    Answered answered;
    struct Case {
        const char* what;
        Principal who;
        std::string code;
        std::int64_t from, wait;
    };
    const Case cases[] = {
        {"a room this server has not seen", players_[1], "ZZZZZZ", 0, 25},
        {"events past the room's end", players_[1], code, next + 5, 25},
        {"a wait longer than allowed", players_[1], code, next, settings_.rooms.maxWaitSeconds + 1},
        {"a negative start", players_[1], code, -1, 25},
        {"the operator", Principal::OperatorAccess(), code, next, 25},
    };
    for (const auto& c : cases) {
        // False hands the wait back to the caller untouched: no answer and no error. Even a wait
        // that is too long is not refused here, whereas AwaitEvents answers it with
        // InvalidArgument.
        EXPECT_FALSE(rooms.AwaitEventsInMemory(c.who, c.code, c.from, c.wait, answered.Catch(), never, never)) << c.what;
        EXPECT_TRUE(answered.Pending()) << c.what;
    }
    EXPECT_EQ(rooms.waiting(), 0u);
}

// A suite of its own, so these tests can run on PostgreSQL alone. It inherits the fixture but not
// the tests of its base.
class SharedDatabaseRoomTest : public RoomServiceTest {};

TEST_P(SharedDatabaseRoomTest, TwoServersServeOneRoomAndTheirTimersActOnce) {
    Answered heard;  // outlives both servers, whose waits answer when they close
    auto b = NewInstance();
    auto& rooms = a_->rooms();
    auto& other = b->rooms();
    const auto code = FilledRoom(2, rooms);
    ASSERT_TRUE(other.Join(players_[1], code)) << "a rejoin through the other server";

    // The wait sits on one server and the start goes through the other, so only word passed
    // between them through PostgreSQL can wake it.
    other.AwaitEvents(players_[1], code, 3, 25, heard.Catch(), [](std::function<void()> job) { job(); });
    ASSERT_TRUE(rooms.Start(players_[0], code));
    const auto woken = heard.Take();
    ASSERT_TRUE(woken && *woken) << "the other server's wait heard of the append";
    EXPECT_EQ((**woken)["events"][0]["type"], "started");

    for (int turn = 0; turn < 30; ++turn) {
        const auto before = (*rooms.Get(players_[0], code))["events"].get<int>();
        if ((*rooms.Get(players_[0], code))["ended"]) break;
        clock_.AdvanceMillis(settings_.rooms.turnMillis);
        // Both timers find the same turn run out at about the same moment. The join comes before
        // the room is read, so both have finished by then.
        std::thread t([&] { other.Tick(); });
        rooms.Tick();
        t.join();
        const auto after = *other.Get(players_[0], code);
        const auto grown = after["events"].get<int>() - before;
        // Two events are right only when the step also ended the match and added `ended`.
        // Otherwise two would mean both servers played the turn, and none that neither did.
        EXPECT_TRUE(grown == 1 || (grown == 2 && after["ended"])) << "turn " << turn << " grew by " << grown;
    }
    const auto room = PlayOutByTimer(code, {&rooms, &other});
    ASSERT_TRUE(room["ended"]);
    // A match of two is over with its first winner, so a single place is filled.
    EXPECT_EQ(room["places"].size(), 1u);
    std::set<std::int64_t> numbers;
    // insert reports false for a number already seen. Together with the count below this shows
    // that racing appends neither shared a number nor lost an event.
    for (const auto& e : AllEvents(other, code)) EXPECT_TRUE(numbers.insert(e["n"].get<std::int64_t>()).second);
    EXPECT_EQ(static_cast<std::int64_t>(numbers.size()), room["events"].get<std::int64_t>());
}

TEST_P(SharedDatabaseRoomTest, AWaitInMemoryHearsOfAStepThroughTheOtherServer) {
    Answered heard;  // outlives both servers, whose waits answer when they close
    auto b = NewInstance();
    auto& rooms = a_->rooms();
    auto& other = b->rooms();
    const auto code = StartedRoom(2, rooms);
    const auto room = *other.Get(players_[1], code);  // the other server now holds the room
    const auto next = room["events"].get<std::int64_t>();
    const auto inline_ = [](std::function<void()> job) { job(); };
    AwaitOnceMemoryIsCurrent(other, players_[1], code, next, heard.Catch(), inline_, inline_);
    ASSERT_TRUE(heard.Pending());
    ASSERT_TRUE(rooms.Act(PlayerAt(room), code, R"({"type": "roll"})"));
    const auto woken = heard.Take();
    ASSERT_TRUE(woken && *woken) << "the wait heard of the append it had no memory of";
    ASSERT_EQ((**woken)["events"].size(), 1u);
    EXPECT_EQ((**woken)["events"][0]["type"], "rolled");
    // Accepted only if memory already reaches next + 1. The wait is left open and ends when `b`
    // closes, which happens before `heard` is destroyed.
    EXPECT_TRUE(other.AwaitEventsInMemory(players_[1], code, next + 1, 25, heard.Catch(), inline_, inline_))
        << "reading the storage brought memory up to date";
}

TEST(RoomNotice, SaysTheRoomAndTheLengthItsLogGrewTo) {
    // The length is optional: any tail other than a single number leaves it empty, yet the code is
    // still read, so such a notice can still name its room.
    const struct {
        const char* text;
        std::string code;
        std::optional<std::int64_t> events;
    } cases[] = {
        {"ABC123 17", "ABC123", 17}, {"ABC123", "ABC123", std::nullopt}, {"ABC123 x", "ABC123", std::nullopt},
        {"ABC123 17 4", "ABC123", std::nullopt}, {"", "", std::nullopt},
    };
    EXPECT_EQ(ParseRoomNotice(RoomNoticeText("ABC123", 17)).second, 17);
    for (const auto& c : cases) {
        const auto [code, events] = ParseRoomNotice(c.text);
        EXPECT_EQ(code, c.code) << '"' << c.text << '"';
        EXPECT_EQ(events, c.events) << '"' << c.text << '"';
    }
}

INSTANTIATE_TEST_SUITE_P(Postgres, SharedDatabaseRoomTest, ::testing::Values(testing::Backend::Postgres),
                         testing::BackendParamName);

TEST(RoomCodeTest, CodesUseTheAlphabetWithoutLookAlikes) {
    for (auto c : std::string_view("0O1IL")) EXPECT_EQ(kRoomCodeAlphabet.find(c), std::string_view::npos) << c;
    // More than 195 distinct codes out of 200 leaves room for four repeats by chance, while a
    // generator that keeps repeating itself fails.
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const auto code = NewRoomCode();
        ASSERT_EQ(code.size(), kRoomCodeLength);
        EXPECT_EQ(NormalisedRoomCode(code), code);
        seen.insert(code);
    }
    EXPECT_GT(seen.size(), 195u);
    struct Case {
        const char* typed;
        std::optional<std::string> code;
    };
    // Six letters or digits in either case are accepted. A look-alike such as O is refused and not
    // replaced, and a space counts as a character and is not dropped.
    const Case cases[] = {{"abc234", "ABC234"}, {"ABC23", std::nullopt}, {"ABC2345", std::nullopt},
                          {"ABC23O", std::nullopt}, {"ABC 23", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(NormalisedRoomCode(c.typed), c.code) << c.typed;
}

TEST(RoomWaitersTest, EachWakeRunsOnceForItsRoomItsDeadlineOrTheClose) {
    RoomWaiters waiters;
    std::vector<std::string> woke;
    // The name is copied into each callback, because it must survive until the wake, while all
    // callbacks append to the one list.
    auto wake = [&](std::string name) { return [&woke, name] { woke.push_back(name); }; };
    waiters.Add("AAAAAA", 100, wake("a1"));
    waiters.Add("AAAAAA", 200, wake("a2"));
    const auto b = waiters.Add("BBBBBB", 100, wake("b"));
    waiters.Add("CCCCCC", 150, wake("c"));
    // Wakes both waits of the room in the order they were added, long before their deadlines, and
    // removes them, so a second call finds nobody.
    waiters.Notify("AAAAAA");
    EXPECT_EQ(woke, (std::vector<std::string>{"a1", "a2"}));
    waiters.Notify("AAAAAA");
    EXPECT_EQ(woke.size(), 2u);
    // Withdraw tells whether the wait was still there: true the first time, false once it is gone.
    EXPECT_TRUE(waiters.Withdraw(b));
    EXPECT_FALSE(waiters.Withdraw(b));
    // The wait for BBBBBB was due at 100 but has been withdrawn, so nothing fires at 149. At 150
    // the deadline itself counts as due.
    waiters.ExpireDue(149);
    EXPECT_EQ(woke.size(), 2u);
    waiters.ExpireDue(150);
    EXPECT_EQ(woke.back(), "c");
    waiters.Add("DDDDDD", 500, wake("d"));
    // Closing wakes waits whose deadline is still far off, so nobody is left without an answer.
    waiters.Close();
    EXPECT_EQ(woke.back(), "d");
    waiters.Add("EEEEEE", 500, wake("e"));
    EXPECT_EQ(woke.back(), "e") << "after the close a wait ends at once";
    EXPECT_EQ(waiters.size(), 0u);
}

}  // namespace
}  // namespace ludo::service
