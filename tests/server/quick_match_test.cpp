/*
 * Drives the quick-match queue through two service instances that open the same backend and share
 * one manual clock, so time passes only when a test advances it. Accounts signed up through the
 * first instance may then act on either. A test queues players for a table size with an optional
 * wait, moves the clock, and lets a due wait take effect through Tick or a QuickState look. A room
 * forms when the last needed player joins or when a wait ends, and in the second case the computer
 * takes the empty seats. Finished play is checked through the room's event log, seed and
 * commitment.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>

#include "backend_fixture.h"
#include "fairdice/fair_dice.h"
#include "rules/match_state.h"
#include "server/core/service.h"
#include "service_instance.h"
#include "test_server.h"

namespace ludo::service {
namespace {

using nlohmann::json;

using Instance = testing::ServiceInstance;

class QuickMatchTest : public testing::BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // A skip in the base SetUp returns only from that function, so this one must stop too,
        // before it opens storage that the backend can't give.
        if (IsSkipped()) return;
        // Must be set before the instances are built from settings_. The tests below count on
        // these 30 seconds for joins that name no wait.
        settings_.rooms.quickMatchMillis = 30'000;
        a_ = NewInstance();
        b_ = NewInstance();
        // Sixteen players make exactly four full rooms of four in the parallel test. The index
        // keeps each address and name distinct.
        for (int i = 0; i < 16; ++i) {
            auto signedIn = a_->service.accounts().SignUp("q" + std::to_string(i) + "@quick.test", "password1",
                                                          "Quick " + std::to_string(i), "10.0.1." + std::to_string(i));
            ASSERT_TRUE(signedIn) << signedIn.error().message;
            players_.push_back(Principal::User(signedIn->user.id));
        }
    }

    // Opens the storage anew for each instance, so what one learns of the other's players has to
    // come through the backend.
    std::unique_ptr<Instance> NewInstance() { return std::make_unique<Instance>(OpenStorage(), clock_, settings_); }

    // Leaves the "wait" key out when none is given, which makes the service apply its default; a
    // given wait is in seconds. A refusal is recorded as a non-fatal failure and gives null JSON,
    // since a fatal assertion can't be used in a function that returns a value.
    static json Join(RoomService& rooms, const Principal& who, int players, std::optional<int> wait = std::nullopt) {
        json body{{"players", players}};
        if (wait) body["wait"] = *wait;
        auto answer = rooms.QuickJoin(who, body.dump());
        EXPECT_TRUE(answer) << answer.error().message;
        return answer ? *answer : json();
    }

    // Lets accepted and refused answers be compared alike: error() is read only when there is one,
    // and success gives the value-initialised code.
    static ErrorCode CodeOf(const Result<json>& r) { return r ? ErrorCode{} : r.error().code; }

    // Declared before the instances, which are handed it, so that it is destroyed after them.
    ManualClock clock_;
    ServiceSettings settings_ = testing::TestServiceSettings();
    std::unique_ptr<Instance> a_;
    std::unique_ptr<Instance> b_;
    std::vector<Principal> players_;
};

TEST_P(QuickMatchTest, TheLastJoinerOfASizeStartsTheRoomWithEveryoneInQueueOrder) {
    for (const int size : {2, 4}) {
        SCOPED_TRACE(size);
        // Size 2 takes players 0 and 1, size 4 takes players 2 to 5. Sharing players would break
        // the second round, because someone already seated is answered with the old room.
        const auto base = static_cast<std::size_t>(size == 2 ? 0 : 2);
        for (int i = 0; i + 1 < size; ++i) {
            const auto queued = Join(a_->rooms(), players_[base + static_cast<std::size_t>(i)], size);
            EXPECT_TRUE(queued["queued"]) << queued.dump();
            EXPECT_TRUE(queued["room"].is_null());
            EXPECT_EQ(queued["players"], size);
            EXPECT_EQ(queued["deadline"], clock_.NowMillis() + 30'000);
            // Ten milliseconds between joins give each player a different queue time, so the
            // expected seat order is settled.
            clock_.AdvanceMillis(10);
        }
        const auto seated = Join(a_->rooms(), players_[base + static_cast<std::size_t>(size - 1)], size);
        ASSERT_FALSE(seated["queued"]) << seated.dump();
        const auto& room = seated["room"];
        EXPECT_EQ(room["players"], size);
        // For size 4 the last joiner is player 5, at base 2 plus 3, and must hold seat 3.
        EXPECT_EQ(room["seat"], size - 1);
        EXPECT_TRUE(room["started"]);
        EXPECT_EQ(room["turn"]["seat"], 0);
        for (int i = 0; i < size; ++i) {
            const auto& seat = room["seats"][static_cast<std::size_t>(i)];
            EXPECT_EQ(seat["userId"], players_[base + static_cast<std::size_t>(i)].userId);
            EXPECT_FALSE(seat.contains("computer"));
        }
        // The first joiner learns of the seat by looking, and holds it: joining again keeps it.
        const auto first = *a_->rooms().QuickState(players_[base]);
        EXPECT_EQ(first["room"]["code"], room["code"]);
        EXPECT_EQ(first["room"]["seat"], 0);
        EXPECT_EQ(Join(a_->rooms(), players_[base], size)["room"]["code"], room["code"]);
        // The room's own routes know it, and its seats take turns as any room's do.
        EXPECT_EQ((*a_->rooms().Get(players_[base], room["code"].get<std::string>()))["seat"], 0);
        EXPECT_TRUE(a_->rooms().Act(players_[base], room["code"].get<std::string>(), R"({"type": "roll"})"));
    }
}

TEST_P(QuickMatchTest, ParallelJoinsOnTwoServersSeatEveryoneOnceInFullRooms) {
    // Both instances share the one database, as servers on one PostgreSQL (or one SQLite file) do.
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread writes its own element and the vector never
    // reallocates under them.
    std::vector<json> answers(players_.size());
    for (std::size_t i = 0; i < players_.size(); ++i) {
        threads.emplace_back([&, i] {
            auto& rooms = (i % 2 == 0 ? a_ : b_)->rooms();
            answers[i] = Join(rooms, players_[i], 4);
        });
    }
    for (auto& t : threads) t.join();
    std::map<std::string, std::set<int>> seatsByRoom;
    for (std::size_t i = 0; i < players_.size(); ++i) {
        // Asks the server the player did not join through: even players joined on a_ and are
        // looked up on b_, odd ones the other way round.
        const auto state = *(i % 2 == 0 ? b_ : a_)->rooms().QuickState(players_[i]);
        ASSERT_FALSE(state["queued"]) << i << ": " << state.dump();
        const auto& room = state["room"];
        EXPECT_TRUE(room["started"]);
        const int seat = room["seat"];
        EXPECT_EQ(room["seats"][static_cast<std::size_t>(seat)]["userId"], players_[i].userId);
        // The set refuses a seat number it already holds for that room, which exposes two players
        // given the same place.
        EXPECT_TRUE(seatsByRoom[room["code"]].insert(seat).second) << "seat " << seat << " given twice";
    }
    EXPECT_EQ(seatsByRoom.size(), players_.size() / 4);
    for (const auto& [code, seats] : seatsByRoom) {
        EXPECT_EQ(seats, (std::set<int>{0, 1, 2, 3})) << code;
        const auto room = *a_->rooms().Get(players_[0], code);
        for (const auto& seat : room["seats"]) EXPECT_FALSE(seat.contains("computer")) << room.dump();
    }
}

TEST_P(QuickMatchTest, APlayerWhoLeavesTheQueueIsNotSeatedAndAfterSeatingKeepsTheSeat) {
    auto& rooms = a_->rooms();
    Join(rooms, players_[0], 2);
    const auto left = *rooms.QuickLeave(players_[0]);
    EXPECT_FALSE(left["queued"]);
    EXPECT_TRUE(left["room"].is_null());
    EXPECT_FALSE((*rooms.QuickState(players_[0]))["queued"]);
    // Leaving twice changes nothing; the next two are seated together without the leaver.
    EXPECT_TRUE(rooms.QuickLeave(players_[0]));
    Join(rooms, players_[1], 2);
    clock_.AdvanceMillis(10);
    const auto seated = Join(rooms, players_[2], 2);
    ASSERT_FALSE(seated["room"].is_null()) << seated.dump();
    EXPECT_EQ(seated["room"]["seats"][0]["userId"], players_[1].userId);
    EXPECT_EQ(seated["room"]["seats"][1]["userId"], players_[2].userId);
    // The leaver's wait never fills a room: nothing is due, however long.
    clock_.AdvanceMillis(60'000);
    rooms.Tick();
    EXPECT_TRUE((*rooms.QuickState(players_[0]))["room"].is_null());
    // Once seated, leaving the queue is too late: the answer is the seat.
    const auto kept = *rooms.QuickLeave(players_[1]);
    EXPECT_EQ(kept["room"]["code"], seated["room"]["code"]);
    // Changing the size is leaving one queue for the other.
    Join(rooms, players_[3], 4);
    Join(rooms, players_[3], 2);
    EXPECT_EQ((*rooms.QuickState(players_[3]))["players"], 2);
    // Players 4, 5 and 6 make three. If player 3 were still counted in the queue for four, the
    // last of these joins would complete a room and player 6 would no longer be queued.
    for (int i = 4; i < 7; ++i) Join(rooms, players_[static_cast<std::size_t>(i)], 4);
    EXPECT_TRUE((*rooms.QuickState(players_[6]))["queued"]) << "three wait for four, not counting the one who left";
}

TEST_P(QuickMatchTest, AfterTheChosenWaitTheComputerFillsTheEmptySeatsAndPlaysThem) {
    auto& rooms = a_->rooms();
    Join(rooms, players_[0], 4, 5);
    clock_.AdvanceMillis(1'000);
    Join(rooms, players_[1], 4);  // the default wait, 30 s: the earliest deadline counts
    // Tick returns when it next has work. The first wait ends 5,000 ms after its join and 1,000
    // have passed, so at most 4,000 may remain; an earlier time is accepted too.
    EXPECT_LE(rooms.Tick(), clock_.NowMillis() + 4'000) << "the timer is due when the first wait ends";
    // Stops at 4,999 ms, one short of the first deadline, to show that the room isn't formed
    // early. The next millisecond makes it due.
    clock_.AdvanceMillis(3'999);
    rooms.Tick();
    EXPECT_TRUE((*rooms.QuickState(players_[0]))["queued"]);
    clock_.AdvanceMillis(1);
    rooms.Tick();
    const auto state = *rooms.QuickState(players_[1]);
    ASSERT_FALSE(state["queued"]) << state.dump();
    const auto room = state["room"];
    const auto code = room["code"].get<std::string>();
    EXPECT_EQ(room["seats"][0]["userId"], players_[0].userId);
    EXPECT_EQ(room["seats"][1]["userId"], players_[1].userId);
    for (std::size_t seat : {2u, 3u}) {
        EXPECT_EQ(room["seats"][seat]["computer"], true) << room.dump();
        EXPECT_TRUE(room["seats"][seat]["userId"].is_null());
    }
    // The log says so, for every client and the dice check.
    auto log = *rooms.Events(players_[0], code, 0);
    int computers = 0;
    // Each comparison adds 0 or 1. The default of false covers people's "joined" events, which may
    // lack the key.
    for (const auto& e : log["events"]) computers += e["type"] == "joined" && e.value("computer", false);
    EXPECT_EQ(computers, 2);

    // The people's turns run out on the clock; the computer's are played at once, so whenever a
    // person's turn is on, the turn is theirs.
    json now = room;
    // The cap turns a match that never ends into a failed assertion after the loop instead of a
    // hang. Each pass lets one person's turn run out and has Tick play it.
    for (int tick = 0; tick < 20'000 && !now["ended"]; ++tick) {
        EXPECT_LT(now["turn"]["seat"].get<int>(), 2) << now.dump();
        clock_.AdvanceMillis(settings_.rooms.turnMillis);
        rooms.Tick();
        now = *rooms.Get(players_[0], code);
    }
    ASSERT_TRUE(now["ended"]) << now.dump();
    std::vector<int> rolls;
    std::set<int> computerSeatsPlayed;
    std::vector<json> events;
    // The log comes in pages: each answer's "next" is where the following request begins, and an
    // empty page marks the end.
    for (std::int64_t from = 0;;) {
        auto page = *rooms.Events(players_[0], code, from);
        if (page["events"].empty()) break;
        for (auto& e : page["events"]) events.push_back(e);
        from = page["next"];
    }
    for (const auto& e : events) {
        if (e["type"] != "rolled") continue;
        // Rolls of all seats are kept in log order, because the dice check ties each roll to its
        // position in the sequence.
        rolls.push_back(e["value"]);
        if (e["seat"] >= 2) {
            EXPECT_TRUE(e["auto"]);
            computerSeatsPlayed.insert(e["seat"].get<int>());
        }
    }
    EXPECT_EQ(computerSeatsPlayed, (std::set<int>{2, 3}));
    const auto seed = fairdice::SeedFromHex(now["seed"].get<std::string>());
    ASSERT_TRUE(seed);
    EXPECT_TRUE(fairdice::Verify(*seed, now["commitment"].get<std::string>(), rolls).ok());
}

// The server whose timer knew of the wait may have gone: a look on another forms the room.
TEST_P(QuickMatchTest, ALookAfterTheWaitFormsTheRoomOnAnyServer) {
    // The wait is known to a_, but neither server is ticked in this test, so only the look itself
    // can form the room. At 999 ms the player still waits; at 1,000 the room exists.
    Join(a_->rooms(), players_[0], 4, 1);
    clock_.AdvanceMillis(999);
    EXPECT_TRUE((*b_->rooms().QuickState(players_[0]))["queued"]);
    clock_.AdvanceMillis(1);
    const auto state = *b_->rooms().QuickState(players_[0]);
    ASSERT_FALSE(state["room"].is_null()) << state.dump();
    EXPECT_EQ(state["room"]["seats"][3]["computer"], true);
    EXPECT_EQ((*a_->rooms().QuickState(players_[0]))["room"]["code"], state["room"]["code"]);
}

TEST_P(QuickMatchTest, AWaitOfNoSecondsStartsAtOnceAndAPersonsMoveBringsTheComputersTurnsAfterIt) {
    auto& rooms = a_->rooms();
    // With a wait of zero the deadline has passed at the join, so its own answer already carries
    // the room.
    const auto seated = Join(rooms, players_[0], 2, 0);
    ASSERT_FALSE(seated["room"].is_null()) << seated.dump();
    const auto code = seated["room"]["code"].get<std::string>();
    EXPECT_EQ(seated["room"]["seats"][1]["computer"], true);
    // Nothing here advances the clock or calls Tick, so the computer's turns must be played within
    // the person's own request. Forty steps are enough to see many handovers without playing to
    // the end.
    for (int step = 0; step < 40; ++step) {
        auto room = *rooms.Get(players_[0], code);
        if (room["ended"]) break;
        ASSERT_EQ(room["turn"]["seat"], 0) << "the computer's turns come straight after the person's";
        const bool roll = room["turn"]["phase"] == "roll";
        // Outside the roll phase the person takes the first token the turn offers.
        const auto body = roll ? json{{"type", "roll"}} : json{{"type", "move"}, {"token", room["turn"]["offered"][0]}};
        ASSERT_TRUE(rooms.Act(players_[0], code, body.dump()));
    }
}

TEST_P(QuickMatchTest, BadRequestsAreRefusedAndQueueNothing) {
    auto& rooms = a_->rooms();
    // Zero is a valid wait, as the test above shows, so -1 lies just below the range. The last
    // body is blank padding before an empty object: it must be refused for its size, not for the
    // missing "players", so length is judged first.
    const std::vector<std::pair<std::string, ErrorCode>> cases{
        {R"({"players": 3})", ErrorCode::InvalidArgument},
        {R"({"players": 1})", ErrorCode::InvalidArgument},
        {R"({})", ErrorCode::InvalidArgument},
        {R"({"players": "4"})", ErrorCode::InvalidArgument},
        {R"({"players": 4, "wait": -1})", ErrorCode::InvalidArgument},
        {R"({"players": 4, "wait": 601})", ErrorCode::InvalidArgument},
        {R"({"players": 4, "wait": 2.5})", ErrorCode::InvalidArgument},
        {R"({"players": 4)", ErrorCode::MalformedJson},
        {R"([4])", ErrorCode::MalformedJson},
        {std::string(2000, ' ') + "{}", ErrorCode::TooLarge},
    };
    for (const auto& [body, code] : cases) {
        EXPECT_EQ(CodeOf(rooms.QuickJoin(players_[0], body)), code) << body;
        // Looked up after every case, so a refused body that still queued the player is pinned to
        // that body.
        EXPECT_FALSE((*rooms.QuickState(players_[0]))["queued"]) << body;
    }
    // This body is valid, so the refusal comes from who is asking: operator access is not a player
    // who can be seated.
    EXPECT_EQ(CodeOf(rooms.QuickJoin(Principal::OperatorAccess(), R"({"players": 2})")), ErrorCode::PermissionDenied);
    EXPECT_EQ(CodeOf(rooms.QuickState(Principal::User(""))), ErrorCode::PermissionDenied);
}

// Parameterised tests run only for the parameters instantiated here.
LUDO_INSTANTIATE_FOR_BACKENDS(QuickMatchTest);

}  // namespace
}  // namespace ludo::service
