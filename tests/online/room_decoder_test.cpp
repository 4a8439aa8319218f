/*
 * Checks how the room server's JSON becomes rooms, event batches and accepted intents, and how a
 * typed room code is cleaned before use. Most room cases grow from one good body, kRoom, which is
 * read as it is, then with one fragment swapped, then with a clock added. Decoders answer a result
 * or an error, so the tests assert success before they look inside. Wrong types and values out of
 * range must be refused here, before a match could act on them.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/online_client/room_client.h"
#include "platform/online_client/room_decoder.h"

namespace online_client {
namespace {

// The other tests edit this text by searching for exact fragments, so its spacing and the order of
// its members matter: "seat":1, occurs three times, and the first is the room's own seat.
const std::string kRoom =
    R"({"code":"K7QH2M","players":2,"host":"u1","seat":1,
        "seats":[{"seat":0,"colour":"RED","userId":"u1","displayName":"Ann"},
                 {"seat":1,"colour":"YELLOW","userId":null,"displayName":null}],
        "started":true,"ended":false,
        "turn":{"seat":1,"colour":"YELLOW","phase":"move","offered":[1,3],"deadline":1700000030},
        "steps":{"RED":[0,0,5,0],"YELLOW":[1,0,0,57]},
        "rolls":[6,3],"places":[],"events":7,"commitment":"ab12","seed":null})";

TEST(RoomDecoder, ARoomAsTheServerReportsIt) {
    const auto room = DecodeRoom(kRoom);
    ASSERT_TRUE(room) << room.error().message;
    EXPECT_EQ(room->code, "K7QH2M");
    EXPECT_EQ(room->players, 2);
    EXPECT_EQ(room->seat, 1);
    ASSERT_EQ(room->seats.size(), 2u);
    // Seat 0 has a userId and counts as taken; seat 1 has null for both userId and displayName and
    // is free.
    EXPECT_TRUE(room->seats[0].taken());
    EXPECT_EQ(room->seats[0].displayName, "Ann");
    EXPECT_FALSE(room->seats[1].taken());
    ASSERT_TRUE(room->turn);
    EXPECT_EQ(room->turn->colour, "YELLOW");
    // Offered tokens are numbered from 1, whereas steps are held by position: token 4 of yellow is
    // the fourth entry, 57.
    EXPECT_EQ(room->turn->offered, (std::vector<int>{1, 3}));
    EXPECT_EQ(room->steps.at("YELLOW"), (std::vector<int>{1, 0, 0, 57}));
    EXPECT_EQ(room->rolls, (std::vector<int>{6, 3}));
    EXPECT_EQ(room->events, 7);
    // A null seed reads as an empty string, not as an error.
    EXPECT_TRUE(room->seed.empty());
    EXPECT_FALSE(room->raw.empty());
}

TEST(RoomDecoder, ABrokenRoomIsAnErrorNamingWhatIsWrong) {
    // Each row swaps one fragment for a bad one, and `named` must turn up in the error's message.
    // The numbers lie just or well outside what is allowed: 5 players, a roll of 7, token 0, seat
    // 9, and two steps where a colour has four tokens.
    const struct {
        std::string from, to, named;
    } cases[] = {
        {R"("players":2)", R"("players":5)", "players"},
        {R"("code":"K7QH2M")", R"("code":7)", "code"},
        {R"("colour":"RED")", R"("colour":"PINK")", "colour"},
        {R"("rolls":[6,3])", R"("rolls":[6,7])", "roll"},
        {R"("offered":[1,3])", R"("offered":[0])", "token"},
        {R"("RED":[0,0,5,0])", R"("RED":[0,5])", "four"},
        {R"("started":true)", R"("started":"yes")", "started"},
        {R"("seat":1,)", R"("seat":9,)", "seat"},
    };
    for (const auto& c : cases) {
        auto body = kRoom;
        // Only the first match is replaced, which leaves the rest of the room valid.
        const auto at = body.find(c.from);
        // Guards the replace below, which would throw if kRoom were reworded and no longer held
        // the fragment.
        ASSERT_NE(at, std::string::npos) << c.from;
        body.replace(at, c.from.size(), c.to);
        const auto room = DecodeRoom(body);
        ASSERT_FALSE(room) << c.to;
        EXPECT_EQ(room.error().code, ErrorCode::Unavailable);
        EXPECT_NE(room.error().message.find(c.named), std::string::npos) << room.error().message;
    }
    for (const char* body : {"", "<html/>", "[]", "null", "\xFF"}) EXPECT_FALSE(DecodeRoom(body)) << body;
}

TEST(RoomDecoder, EventsCarryWhatEachKindSays) {
    // One event of each kind, numbered 0 to 5, with "next" at 6, the number that follows the last
    // one.
    const auto batch = DecodeEvents(R"({"events":[
        {"n":0,"type":"created","players":2,"commitment":"ab"},
        {"n":1,"type":"joined","seat":1,"colour":"YELLOW","userId":"u2","displayName":"Bo"},
        {"n":2,"type":"started","turn":"RED"},
        {"n":3,"type":"rolled","seat":0,"colour":"RED","roll":0,"value":6,"offered":[1,2,3,4],"auto":true,"turn":"RED"},
        {"n":4,"type":"moved","seat":0,"colour":"RED","token":2,"auto":false,"steps":1,"captured":[],"turn":"RED"},
        {"n":5,"type":"ended","places":["RED"],"seed":"00ff"}],"next":6})");
    ASSERT_TRUE(batch) << batch.error().message;
    ASSERT_EQ(batch->events.size(), 6u);
    EXPECT_EQ(batch->next, 6);
    const auto& joined = batch->events[1];
    EXPECT_EQ(joined.userId, "u2");
    EXPECT_EQ(joined.displayName, "Bo");
    const auto& rolled = batch->events[3];
    EXPECT_EQ(rolled.value, 6);
    EXPECT_EQ(rolled.offered.size(), 4u);
    // The JSON calls this "auto", a keyword in C++, hence the other name for the field.
    EXPECT_TRUE(rolled.automatic);
    const auto& moved = batch->events[4];
    EXPECT_EQ(moved.token, 2);
    EXPECT_EQ(moved.steps, 1);
    EXPECT_EQ(moved.turn, "RED");
    EXPECT_EQ(batch->events[5].seed, "00ff");
    EXPECT_EQ(batch->events[5].places, (std::vector<std::string>{"RED"}));

    // One fault in each body: a die showing 0, a token 5 of four, an event without its number, a
    // negative "next", and events given as an object instead of a list.
    for (const char* broken : {R"({"events":[{"n":0,"type":"rolled","colour":"RED","roll":0,"value":0}],"next":1})",
                               R"({"events":[{"n":0,"type":"moved","colour":"RED","token":5,"steps":1}],"next":1})",
                               R"({"events":[{"type":"started"}],"next":1})", R"({"events":[],"next":-1})",
                               R"({"events":{},"next":0})"})
        EXPECT_FALSE(DecodeEvents(broken)) << broken;
}

// Reactions, the turn's deadline and the server's clock; an event kind this client does not
// know decodes as itself, for the match to skip.
TEST(RoomDecoder, ReactionsDeadlinesAndTheServersClockAreReadAndUnknownKindsPassThrough) {
    // The batch begins at event 4, so a position in `events` is not the event's number: events[0]
    // has n 4 and events[2] has n 6.
    const auto batch = DecodeEvents(R"({"events":[
        {"n":4,"type":"rolled","seat":0,"colour":"RED","roll":0,"value":2,"offered":[],"turn":"YELLOW","deadline":1700000031250},
        {"n":5,"type":"reacted","seat":1,"colour":"YELLOW","reaction":"good_game","atMillis":1700000001000},
        {"n":6,"type":"waved","seat":1,"colour":"YELLOW","hand":"left"}],"next":7,"now":1700000002000})");
    ASSERT_TRUE(batch) << batch.error().message;
    ASSERT_EQ(batch->events.size(), 3u);
    EXPECT_EQ(batch->serverNow, 1700000002000);
    EXPECT_EQ(batch->events[0].deadline, 1700000031250);
    EXPECT_EQ(batch->events[1].reaction, "good_game");
    EXPECT_EQ(batch->events[1].seat, 1);
    EXPECT_EQ(batch->events[2].type, "waved");
    EXPECT_TRUE(batch->events[2].reaction.empty());

    auto room = DecodeRoom(kRoom);
    ASSERT_TRUE(room);
    EXPECT_EQ(room->serverNow, 0) << "an older server says nothing of its clock";
    EXPECT_EQ(room->turn->deadline, 1700000030);
    // Adding the member through the parser also sorts the keys when the text is written again, so
    // this room shows too that their order does not matter.
    auto withNow = nlohmann::json::parse(kRoom);
    withNow["now"] = 1700000000500;
    room = DecodeRoom(withNow.dump());
    ASSERT_TRUE(room);
    EXPECT_EQ(room->serverNow, 1700000000500);
}

TEST(RoomDecoder, AnAcceptedIntentNamesItsEvent) {
    EXPECT_EQ(DecodeAccepted(R"({"accepted":12})").value(), 12);
    // The number must be a JSON number; the same digits as text are refused.
    EXPECT_FALSE(DecodeAccepted(R"({"accepted":"12"})"));
    EXPECT_FALSE(DecodeAccepted("{}"));
}

TEST(RoomCode, ATypedCodeReachesNoUrlUnlessItIsLettersAndDigits) {
    // An empty result means no usable code. Blanks at the ends are trimmed and letters raised, but
    // a blank inside, as in "K7 QH", spoils the code rather than being dropped. Seventeen letters
    // are too many, and a letter outside ASCII does not count as one.
    const struct {
        const char* typed;
        const char* code;
    } cases[] = {
        {"k7qh2m", "K7QH2M"}, {"  K7QH2M \n", "K7QH2M"}, {"", ""},          {"   ", ""},
        {"K7/../x", ""},      {"K7QH2M?a=1", ""},         {"K7 QH", ""},     {"ABCDEFGHIJKLMNOPQ", ""},
        {"\xC3\xA9", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(NormalisedRoomCode(c.typed), c.code) << c.typed;
}

}  // namespace
}  // namespace online_client
