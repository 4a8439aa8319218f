/*
 * Checks a room's turn countdown and its short-lived notices without a server or a running game:
 * events are built by hand and times are passed in as plain numbers. The clock needs two facts
 * before it can count, the server's time at some local moment and a deadline. The notices take
 * events one at a time, together with the seats, the player's own seat (0 throughout), the local
 * time and a flag that is false while a log is being caught up on. What they show is then asked
 * for at a chosen time, so expiry is tested without waiting.
 */
#include <gtest/gtest.h>

#include "online/room_notices.h"
#include "online/turn_clock.h"

namespace {

using online::RoomNotices;
using online::TurnClock;
using online_client::RoomEvent;
using online_client::RoomSeat;

// The order must agree with Step, which makes seat 0 RED and seat 1 YELLOW; a step played for seat
// 1 is expected to give the name "Bo".
const std::vector<RoomSeat> kSeats{{"RED", "u0", "Ayesha"}, {"YELLOW", "u1", "Bo"}};

// Every seat other than 0 becomes YELLOW, so this fits a room of two only.
RoomEvent Step(const std::string& type, int seat, bool automatic, std::vector<int> offered = {}) {
    RoomEvent e;
    e.type = type;
    e.seat = seat;
    e.colour = seat == 0 ? "RED" : "YELLOW";
    e.automatic = automatic;
    e.offered = std::move(offered);
    return e;
}

// Built on Step so that seat and colour agree, with automatic false because a person sends a
// reaction.
RoomEvent Reaction(int seat, const std::string& id) {
    RoomEvent e = Step("reacted", seat, false);
    e.reaction = id;
    return e;
}

TEST(TurnClockTest, TheTimeLeftCountsOnTheServersClockWhateverTheDevicesReads) {
    struct Case {
        double localAtAnswer;      // the device's clock when the server answered
        std::int64_t serverAtAnswer;  // the server's, in Unix ms
        double localNow;
        std::optional<int> left;
    };
    // Thirty seconds after the server time in most rows. In the second row 15.5 s pass on the
    // device, which leaves 14.5 s; in the third only 999 ms remain, and that rounds up to 1.
    const std::int64_t deadline = 1'700'000'030'000;
    const std::vector<Case> cases{
        {5.0, 1'700'000'000'000, 5.0, 30},        // a device clock that started at boot
        {5.0, 1'700'000'000'000, 20.5, 15},       // rounded up: 14.5 s left shows 15
        {1e6, 1'700'000'029'001, 1e6, 1},         // a device clock far ahead of the server's
        {5.0, 1'700'000'000'000, 36.0, 0},        // past the deadline: 0, never negative
    };
    for (const auto& c : cases) {
        TurnClock clock;
        EXPECT_EQ(clock.SecondsLeft(c.localNow), std::nullopt) << "nothing learned yet";
        clock.Learn(c.serverAtAnswer, c.localAtAnswer);
        EXPECT_EQ(clock.SecondsLeft(c.localNow), std::nullopt) << "no deadline yet";
        clock.SetDeadline(deadline);
        EXPECT_EQ(clock.SecondsLeft(c.localNow), c.left) << c.localAtAnswer << " " << c.localNow;
        // Zero means that there is no deadline, not one long past, so the result is empty rather
        // than 0.
        clock.SetDeadline(0);
        EXPECT_EQ(clock.SecondsLeft(c.localNow), std::nullopt) << "no turn runs";
    }
}

TEST(RoomNoticesTest, ASeatPlayedForIsNamedForAFewSecondsAndNotWhenCaughtUpOn) {
    RoomNotices notices;
    notices.Take(Step("rolled", 1, true), kSeats, 0, 10.0, false);
    EXPECT_EQ(notices.PlayedFor(10.0), std::nullopt) << "a log caught up on says nothing";
    notices.Take(Step("rolled", 0, false), kSeats, 0, 11.0, true);
    EXPECT_EQ(notices.PlayedFor(11.0), std::nullopt) << "a person's own roll";
    notices.Take(Step("moved", 1, true), kSeats, 0, 12.0, true);
    EXPECT_EQ(notices.PlayedFor(12.0), "Bo");
    EXPECT_EQ(notices.PlayedFor(12.0 + RoomNotices::kNoticeSeconds - 0.1), "Bo");
    // The end is exclusive: at exactly kNoticeSeconds after the step the name is already gone.
    EXPECT_EQ(notices.PlayedFor(12.0 + RoomNotices::kNoticeSeconds), std::nullopt);
}

TEST(RoomNoticesTest, APlayerWhoRanOutOfTimeOnTwoTurnsIsAskedUntilTheyAnswer) {
    struct Case {
        std::vector<RoomEvent> events;
        bool asked;
    };
    // A roll that offers nothing has no move to follow, so two such rolls in a row count as two
    // turns.
    const std::vector<Case> cases{
        // A roll and the move after it played for the same turn count once.
        {{Step("rolled", 0, true, {1}), Step("moved", 0, true)}, false},
        {{Step("rolled", 0, true, {1}), Step("moved", 0, true), Step("rolled", 0, true)}, true},
        // A person's roll, then the move run out: one turn.
        {{Step("rolled", 0, false, {1}), Step("moved", 0, true), Step("rolled", 0, true)}, true},
        // Another seat's time running out is not this player's.
        {{Step("rolled", 1, true), Step("rolled", 1, true), Step("rolled", 0, true)}, false},
        // Caught up on, it still counts: the question stands after a restart.
        {{Step("rolled", 0, true), Step("rolled", 0, true)}, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        RoomNotices notices;
        // Only the last row, index 4, is taken as caught up on; a row added before it would shift
        // that index.
        for (const auto& e : cases[i].events) notices.Take(e, kSeats, 0, 1.0, i != 4);
        EXPECT_EQ(notices.askStillThere(), cases[i].asked) << "case " << i;
        notices.AnswerStillThere();
        EXPECT_FALSE(notices.askStillThere()) << "case " << i;
    }
}

TEST(RoomNoticesTest, AReactionShowsByItsSeatForAFewSecondsUnlessThatPlayerIsMuted) {
    RoomNotices notices;
    notices.Take(Reaction(1, "wow"), kSeats, 0, 3.0, true);
    EXPECT_EQ(notices.ReactionOf(1, 3.0), "wow");
    EXPECT_EQ(notices.ReactionOf(0, 3.0), std::nullopt);
    EXPECT_EQ(notices.ReactionOf(1, 3.0 + RoomNotices::kReactionSeconds), std::nullopt);

    notices.Take(Reaction(1, "oops"), kSeats, 0, 10.0, true);
    notices.SetMuted(1, true);
    EXPECT_EQ(notices.ReactionOf(1, 10.0), std::nullopt) << "muting hides what shows";
    notices.Take(Reaction(1, "haha"), kSeats, 0, 11.0, true);
    EXPECT_EQ(notices.ReactionOf(1, 11.0), std::nullopt);
    notices.Take(Reaction(0, "nice"), kSeats, 0, 11.0, true);
    EXPECT_EQ(notices.ReactionOf(0, 11.0), "nice") << "only that player is muted";
    notices.SetMuted(1, false);
    // "haha" arrived at this very moment, so it cannot have expired: it was dropped on arrival,
    // not merely hidden while the mute lasted.
    EXPECT_EQ(notices.ReactionOf(1, 11.0), std::nullopt) << "what came while muted stays unshown";
    notices.Take(Reaction(1, "wow"), kSeats, 0, 12.0, true);
    EXPECT_EQ(notices.ReactionOf(1, 12.0), "wow");
    notices.Take(Reaction(1, "wow"), kSeats, 0, 20.0, false);
    EXPECT_EQ(notices.ReactionOf(1, 20.0), std::nullopt) << "a log caught up on shows no old reactions";
    EXPECT_FALSE(notices.askStillThere()) << "reactions are no steps";
}

}  // namespace
