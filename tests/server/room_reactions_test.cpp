/*
 * Checks reactions sent by seats during a started two-player match, using a manual clock to place
 * each one in time. They go through the same Act call as rolls and are appended to the same event
 * log, yet must not alter the turn, its deadline or the dice. The tests read the log back to
 * confirm this, to check the pace allowed to each seat, and to replay a whole match with reactions
 * mixed in.
 */
#include <gtest/gtest.h>

#include "backend_fixture.h"
#include "fairdice/fair_dice.h"
#include "server/core/room_match.h"
#include "server/core/service.h"
#include "test_server.h"

namespace ludo::service {
namespace {

using nlohmann::json;

class RoomReactionsTest : public testing::BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        // The base class may have skipped the test, and its return doesn't end this function.
        if (IsSkipped()) return;
        service_ = std::make_unique<Service>(OpenStorage(), clock_, settings_);
        // Players 0 and 1 take the seats of the same number; player 2 stays outside the room for
        // the refusal cases.
        for (int i = 0; i < 3; ++i) {
            auto signedIn = service_->accounts().SignUp("r" + std::to_string(i) + "@reactions.test", "password1",
                                                        "Reactor " + std::to_string(i), "10.0.1." + std::to_string(i));
            ASSERT_TRUE(signedIn) << signedIn.error().message;
            players_.push_back(Principal::User(signedIn->user.id));
        }
        auto room = rooms().Create(players_[0], R"({"players": 2})");
        ASSERT_TRUE(room) << room.error().message;
        code_ = (*room)["code"];
        ASSERT_TRUE(rooms().Join(players_[1], code_));
        ASSERT_TRUE(rooms().Start(players_[0], code_));
    }

    RoomService& rooms() { return service_->rooms(); }
    // Returns the result unchecked, because several tests expect a refusal.
    Result<json> React(int player, const std::string& reaction) {
        return rooms().Act(players_[static_cast<std::size_t>(player)], code_,
                           json{{"type", "react"}, {"reaction", reaction}}.dump());
    }
    json Room() { return *rooms().Get(players_[0], code_); }
    // "events" is the length of the log and positions count from 0, so with 7 events this asks
    // from position 6 and gets the newest.
    json LastEvent() {
        auto page = rooms().Events(players_[0], code_, Room()["events"].get<std::int64_t>() - 1);
        EXPECT_TRUE(page);
        return (*page)["events"].back();
    }

    ManualClock clock_;
    ServiceSettings settings_ = testing::TestServiceSettings();
    std::unique_ptr<Service> service_;
    std::vector<Principal> players_;
    std::string code_;
};

TEST_P(RoomReactionsTest, AReactionIsAnEventOfTheLogThatLeavesTheTurnAndItsTimeAsTheyWere) {
    // With only 100 ms of the turn left, a reaction that restarted the timer would visibly move
    // the deadline.
    clock_.AdvanceMillis(settings_.rooms.turnMillis - 100);
    const auto before = Room();
    // Seat 1 reacts while seat 0 is to roll.
    auto sent = React(1, "good_game");
    ASSERT_TRUE(sent) << sent.error().message;
    const auto reacted = LastEvent();
    EXPECT_EQ(reacted["type"], "reacted");
    EXPECT_EQ(reacted["seat"], 1);
    EXPECT_EQ(reacted["colour"], "YELLOW");
    EXPECT_EQ(reacted["reaction"], "good_game");
    EXPECT_EQ(reacted["n"], (*sent)["accepted"]);

    const auto after = Room();
    EXPECT_EQ(after["events"], before["events"].get<int>() + 1);
    EXPECT_EQ(after["turn"], before["turn"]) << "the deadline runs on from the last step";
    EXPECT_EQ(after["rolls"], before["rolls"]);

    // An intent that saw the log before the reaction has seen the match as it stands.
    auto roll = rooms().Act(players_[0], code_, json{{"type", "roll"}, {"at", before["events"]}}.dump());
    ASSERT_TRUE(roll) << roll.error().message;
    // Carries the same "at" as the accepted roll. The reaction alone did not make that number
    // stale, but the roll did, since it changed the match.
    auto stale = rooms().Act(players_[1], code_, json{{"type", "roll"}, {"at", before["events"]}}.dump());
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error().code, ErrorCode::StaleIntent) << "a step came after what it saw";
}

TEST_P(RoomReactionsTest, AnAbsentSeatIsPlayedForOnTimeWhateverTheOthersReact) {
    const auto deadline = Room()["turn"]["deadline"].get<std::int64_t>();
    for (int i = 0; i < 5; ++i) {
        // Five such steps end at least 5 ms before the deadline, so no turn is overdue while the
        // seats react. A seat reacts on every second step, so turnMillis must be at least 5,005
        // here: less would put its reactions under two seconds apart and have them refused.
        clock_.AdvanceMillis(settings_.rooms.turnMillis / 5 - 1);
        ASSERT_TRUE(React(i % 2, "hurry_up"));
    }
    // Lands exactly on the deadline read at the start, which is already late enough for Tick to
    // play the seat.
    clock_.AdvanceMillis(deadline - clock_.NowMillis());
    rooms().Tick();
    const auto played = LastEvent();
    EXPECT_EQ(played["type"], "rolled");
    EXPECT_EQ(played["auto"], true);
    EXPECT_EQ(played["seat"], 0);
}

TEST_P(RoomReactionsTest, EachSeatMayReactOncePerTwoSecondsAndTenTimesAMinute) {
    struct Step {
        std::int64_t atMillis;  // from the first reaction
        int player;
        std::int64_t retryAfter;  // 0: accepted
    };
    // The wait is given in whole seconds, rounded up: at 1,999 ms one millisecond is left and the
    // answer is 1. Ten reactions are accepted from 0 to 18,000, so at 20,000 the first has 40
    // seconds to go before it is a minute old. At 60,000 it no longer counts, but 61,000 again
    // falls within two seconds of the last.
    const std::vector<Step> steps{
        {0, 0, 0},      {0, 1, 0},      // each seat has its own pace
        {1'000, 0, 1},  {1'999, 0, 1},  // one per two seconds
        {2'000, 0, 0},  {4'000, 0, 0},  {6'000, 0, 0},  {8'000, 0, 0}, {10'000, 0, 0},
        {12'000, 0, 0}, {14'000, 0, 0}, {16'000, 0, 0}, {18'000, 0, 0},  // ten in the minute
        {20'000, 0, 40}, {59'999, 0, 1},  // the eleventh waits until the first is a minute old
        {60'000, 0, 0}, {61'000, 0, 1}, {62'000, 0, 0}};
    const auto start = clock_.NowMillis();
    for (const auto& step : steps) {
        // Times in the table are absolute, so the clock moves by the difference. Steps must
        // therefore stay in rising order.
        clock_.AdvanceMillis(start + step.atMillis - clock_.NowMillis());
        const auto events = Room()["events"];
        auto sent = React(step.player, "nice");
        SCOPED_TRACE("at " + std::to_string(step.atMillis) + " ms, seat " + std::to_string(step.player));
        if (step.retryAfter == 0) {
            EXPECT_TRUE(sent) << sent.error().message;
            continue;
        }
        ASSERT_FALSE(sent);
        EXPECT_EQ(sent.error().code, ErrorCode::TooManyAttempts);
        EXPECT_EQ(sent.error().retryAfterSeconds, step.retryAfter);
        EXPECT_EQ(Room()["events"], events) << "a refused reaction appends nothing";
    }
}

TEST_P(RoomReactionsTest, TheRateIsReadFromTheLogSoAnotherServerKeepsIt) {
    ASSERT_TRUE(React(0, "wow"));
    // Created after the reaction was sent, so this service can know of it only from storage. Half
    // a second is well inside the two-second pace.
    Service other(OpenStorage(), clock_, settings_);
    clock_.AdvanceMillis(500);
    auto again = other.rooms().Act(players_[0], code_, R"({"type": "react", "reaction": "wow"})");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, ErrorCode::TooManyAttempts);
}

TEST_P(RoomReactionsTest, BadReactionsAreRefusedAndAppendNothing) {
    struct Case {
        int player;
        std::string body;
        ErrorCode code;
    };
    // Names must match exactly, case included, and a missing or non-text reaction counts as
    // unknown. A "seat" that is a number but another's is told apart from one of the wrong type.
    // As none of these is accepted, the pace limit never hides the expected code.
    const std::vector<Case> cases{
        {0, R"({"type": "react", "reaction": "insult"})", ErrorCode::UnknownReaction},
        {0, R"({"type": "react", "reaction": "NICE"})", ErrorCode::UnknownReaction},
        {0, R"({"type": "react", "reaction": 3})", ErrorCode::UnknownReaction},
        {0, R"({"type": "react"})", ErrorCode::UnknownReaction},
        {0, R"({"type": "react", "reaction": "wow", "seat": 1})", ErrorCode::NotYourSeat},
        {0, R"({"type": "react", "reaction": "wow", "seat": "1"})", ErrorCode::InvalidArgument},
        {2, R"({"type": "react", "reaction": "wow"})", ErrorCode::NotYourSeat},
        {0, R"({"type": "shout", "text": "hello"})", ErrorCode::InvalidArgument},
    };
    const auto events = Room()["events"];
    for (const auto& c : cases) {
        auto sent = rooms().Act(players_[static_cast<std::size_t>(c.player)], code_, c.body);
        ASSERT_FALSE(sent) << c.body;
        EXPECT_EQ(sent.error().code, c.code) << c.body << ": " << sent.error().message;
    }
    EXPECT_EQ(Room()["events"], events);
}

TEST_P(RoomReactionsTest, AMatchWithReactionsPlaysToItsEndAndItsLogReplaysWithTheDiceVerified) {
    // The cap makes an endless match fail below instead of hanging. Each seat reacts every second
    // turn, so turnMillis must be at least 3,000 to keep within ten a minute.
    for (int tick = 0; tick < 20'000 && !Room()["ended"]; ++tick) {
        clock_.AdvanceMillis(settings_.rooms.turnMillis);
        // Sent once the turn's time is up and before Tick, so reactions fall between the automatic
        // steps throughout the log.
        ASSERT_TRUE(React(tick % 2, tick % 3 == 0 ? "haha" : "oops"));
        rooms().Tick();
    }
    const auto room = Room();
    ASSERT_TRUE(room["ended"]);
    std::vector<std::string> texts;
    int reactions = 0;
    for (std::int64_t from = 0;;) {
        auto page = rooms().Events(players_[0], code_, from);
        ASSERT_TRUE(page);
        if ((*page)["events"].empty()) break;
        for (const auto& e : (*page)["events"]) {
            reactions += e["type"] == "reacted";
            // Kept as text, the form from which FromLog rebuilds the match.
            texts.push_back(e.dump());
        }
        from = (*page)["next"];
    }
    EXPECT_GT(reactions, 10);
    auto replayed = RoomMatch::FromLog(texts);
    ASSERT_TRUE(replayed) << replayed.error().message;
    EXPECT_TRUE(replayed->ended());
    const auto seed = fairdice::SeedFromHex(room["seed"].get<std::string>());
    ASSERT_TRUE(seed);
    EXPECT_EQ(fairdice::Commitment(*seed), replayed->commitment());
    // Roll k follows from the seed and k alone. If a reaction used up a roll number, every later
    // roll would differ from the log.
    for (std::size_t k = 0; k < replayed->rolls().size(); ++k)
        EXPECT_EQ(replayed->rolls()[k], fairdice::Roll(*seed, k)) << "roll " << k;
}

LUDO_INSTANTIATE_FOR_BACKENDS(RoomReactionsTest);

}  // namespace
}  // namespace ludo::service
