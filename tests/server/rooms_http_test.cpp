/*
 * Drives the room routes over real HTTP against an in-process server on SQLite, checking status,
 * error code and body. The fixture starts the server, signs up three accounts and keeps their
 * tokens, so a request names its caller by index 0, 1 or 2, or by -1 for no token. Tests of long
 * polls send the poll from another thread, wait until the server counts it as held, and then act,
 * so that they see a wake-up and not an immediate answer. The clock is manual and no test here
 * moves it, which lets times be compared exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

#include "backend_fixture.h"
#include "test_server.h"

namespace ludo::server {
namespace {

using nlohmann::json;

using testing::Reply;

// The rooms' routes as a client sees them, on SQLite: the storages' part is tested beside the service.
class RoomsHttpTest : public ::testing::Test {
protected:
    void SetUp() override { StartServer(testing::TestHttpSettings()); }

    // May be called again inside a test to swap the settings: the new server runs over the same
    // storage_, so accounts made earlier are met again.
    void StartServer(HttpSettings http) {
        // The old server goes before the storage is opened again; the assignment below would
        // otherwise build the new one while the old still ran.
        server_.reset();
        server_ = std::make_unique<testing::TestServer>(storage_.Open(), clock_, testing::TestServiceSettings(), http);
        port_ = server_->port();
        // Indexes must keep matching the accounts h0, h1 and h2, so tokens from an earlier start
        // are dropped, not appended to.
        tokens_.clear();
        for (int i = 0; i < 3; ++i) {
            auto r = Send("POST", "/v1/accounts/signup",
                          json{{"email", "h" + std::to_string(i) + "@rooms.test"}, {"password", "password1"},
                               {"displayName", "H" + std::to_string(i)}}
                              .dump());
            // On a second start the address is already taken and the sign-up is refused; signing
            // in gets the token instead.
            if (r.status != 200) r = Send("POST", "/v1/accounts/signin",
                                          json{{"email", "h" + std::to_string(i) + "@rooms.test"}, {"password", "password1"}}.dump());
            // A fatal assertion leaves just this function. When it fails under SetUp, gtest skips
            // the test body.
            ASSERT_EQ(r.status, 200) << r.body.dump();
            tokens_.push_back(r.body["idToken"]);
        }
    }

    // Reaches the server by its port only, so polls in flight never touch the server object.
    Reply Send(const std::string& method, const std::string& path, const std::string& body = "", int who = -1) {
        // A client of its own for each call lets several threads send at once; they share port_
        // and tokens_, which stay unchanged while polls are in flight.
        httplib::Client client("127.0.0.1", port_);
        // Longer than the longest wait the tests ask for, 25 seconds, so a held poll is ended by
        // the server's answer and not by the client giving up.
        client.set_read_timeout(30, 0);
        httplib::Headers headers;
        if (who >= 0) headers.emplace("Authorization", "Bearer " + tokens_[static_cast<std::size_t>(who)]);
        // Any method other than GET and DELETE goes out as a POST, and the body is used for a POST
        // alone.
        auto r = method == "GET"      ? client.Get(path.c_str(), headers)
                 : method == "DELETE" ? client.Delete(path.c_str(), headers)
                                      : client.Post(path.c_str(), headers, body, "application/json");
        return testing::ToReply(r);
    }

    // Leaves a two-player room in play: account 0 made it and has seat 0 and the first turn,
    // account 1 has seat 1, and account 2 stays outside. The checks are EXPECT because ASSERT
    // needs a function that returns void.
    std::string StartedRoom() {
        auto created = Send("POST", "/v1/rooms", R"({"players": 2})", 0);
        EXPECT_EQ(created.status, 201) << created.body.dump();
        const std::string code = created.body["code"];
        EXPECT_EQ(Send("POST", "/v1/rooms/" + code + "/join", "", 1).status, 200);
        EXPECT_EQ(Send("POST", "/v1/rooms/" + code + "/start", "{}", 0).status, 200);
        return code;
    }

    // Waits (yielding, no sleep) until the server holds `n` waits.
    void UntilWaiting(std::size_t n) {
        while (server_->service().rooms().waiting() < n) std::this_thread::yield();
    }

    // The clock and the storage are declared before server_, so they are destroyed after it; keep
    // that order, as the server is built on both.
    service::ManualClock clock_;
    testing::TestStorage storage_{testing::Backend::Sqlite};
    std::unique_ptr<testing::TestServer> server_;
    int port_ = 0;
    std::vector<std::string> tokens_;
};

// The quick-match queue's three routes; "quick" names no room, so looking at it is never a miss
// against the caller's lookups of unknown codes.
TEST_F(RoomsHttpTest, TheQuickMatchRoutesJoinLookAndLeaveTheQueue) {
    // Were a look counted as a wrong code, thirty from one account would run towards the lock-out
    // that the guessing test below reaches.
    for (int round = 0; round < 30; ++round) {
        const auto look = Send("GET", "/v1/rooms/quick", "", 0);
        ASSERT_EQ(look.status, 200) << look.body.dump();
        EXPECT_EQ(look.body["queued"], false);
    }
    auto queued = Send("POST", "/v1/rooms/quick", R"({"players": 2})", 0);
    ASSERT_EQ(queued.status, 200) << queued.body.dump();
    EXPECT_EQ(queued.body["queued"], true);
    // Account 0 has to leave here, or account 1 would be paired with it below instead of waiting
    // for account 2.
    EXPECT_EQ(Send("DELETE", "/v1/rooms/quick", "", 0).body["queued"], false);
    // Three players are refused in the queue, although a room made by hand may have three.
    EXPECT_EQ(Send("POST", "/v1/rooms/quick", R"({"players": 3})", 0).body["error"]["code"], 106);
    EXPECT_EQ(Send("POST", "/v1/rooms/quick", R"({"players": 2})").status, 401);
    EXPECT_EQ(Send("POST", "/v1/rooms/quick", R"({"players": 2})", 1).body["queued"], true);
    // The second caller completes the pair and gets the room in its own answer; the first, already
    // waiting, finds the same room by looking. Nobody calls start, yet the room is under way.
    const auto seated = Send("POST", "/v1/rooms/quick", R"({"players": 2})", 2);
    ASSERT_FALSE(seated.body["room"].is_null()) << seated.body.dump();
    const std::string code = seated.body["room"]["code"];
    EXPECT_EQ(Send("GET", "/v1/rooms/quick", "", 1).body["room"]["code"], code);
    EXPECT_EQ(Send("GET", "/v1/rooms/" + code, "", 1).body["started"], true);
}

TEST_F(RoomsHttpTest, RoutesAnswerRoomsAndRefusalsWithStatusAndCode) {
    const auto code = StartedRoom();
    auto room = Send("GET", "/v1/rooms/" + code, "", 1);
    ASSERT_EQ(room.status, 200);
    EXPECT_EQ(room.body["seat"], 1);
    EXPECT_EQ(room.body["turn"]["colour"], "RED");
    struct Case {
        const char* method;
        std::string path;
        std::string body;
        int who, status, code;
    };
    // Each row is a refusal, so the room stays as StartedRoom left it and the rows don't build on
    // each other. Account 1 rolling for itself is out of turn (117), but naming seat 0 claims a
    // seat that isn't its own (119). A move before any roll is 125. A wait of 26 is one over the
    // 25 that the other tests use.
    const Case cases[] = {
        {"GET", "/v1/rooms/" + code, "", -1, 401, 101},
        {"GET", "/v1/rooms/ZZZZZZ", "", 0, 404, 115},
        {"POST", "/v1/rooms/" + code + "/join", "", 2, 409, 124},
        {"POST", "/v1/rooms/" + code + "/intents", R"({"type": "roll"})", 1, 409, 117},
        {"POST", "/v1/rooms/" + code + "/intents", R"({"type": "roll", "seat": 0})", 1, 403, 119},
        {"POST", "/v1/rooms/" + code + "/intents", R"({"type": "move", "token": 1})", 0, 409, 125},
        {"POST", "/v1/rooms/" + code + "/start", "", 1, 403, 122},
        {"POST", "/v1/rooms/" + code + "/leave", "", 0, 404, 107},
        {"GET", "/v1/rooms/" + code + "/events?after=-1", "", 0, 400, 106},
        {"GET", "/v1/rooms/" + code + "/events?wait=26", "", 0, 400, 106},
    };
    for (const auto& c : cases) {
        const auto r = Send(c.method, c.path, c.body, c.who);
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.path << " " << r.body.dump();
        EXPECT_EQ(r.code(), c.code) << c.method << " " << c.path;
    }
    const auto rolled = Send("POST", "/v1/rooms/" + code + "/intents", R"({"type": "roll", "seat": 0})", 0);
    ASSERT_EQ(rolled.status, 200) << rolled.body.dump();
    // `accepted` is the position just before the roll's own events, so passing it as `after` gives
    // the roll back as the first event.
    const auto events = Send("GET", "/v1/rooms/" + code + "/events?after=" + std::to_string(rolled.body["accepted"].get<int>()), "", 1);
    ASSERT_EQ(events.status, 200);
    EXPECT_EQ(events.body["events"][0]["type"], "rolled");
    EXPECT_EQ(events.body["events"][0]["seat"], 0);
}

TEST_F(RoomsHttpTest, ALongPollWakesOnTheNextEvent) {
    const auto code = StartedRoom();
    // The number of events so far serves as the cursor: asking for events after it leaves the poll
    // nothing to answer with yet.
    const auto known = Send("GET", "/v1/rooms/" + code, "", 1).body["events"].get<int>();
    // The lambda borrows locals declared above it. A future from std::async waits in its
    // destructor, so they outlive the thread even when an assertion ends the test early.
    auto poll = std::async(std::launch::async, [&] {
        return Send("GET", "/v1/rooms/" + code + "/events?after=" + std::to_string(known) + "&wait=25", "", 1);
    });
    // The roll must come after the poll is held; otherwise the poll would find the event already
    // there and no wake-up would be tested.
    UntilWaiting(1);
    ASSERT_EQ(Send("POST", "/v1/rooms/" + code + "/intents", R"({"type": "roll"})", 0).status, 200);
    const auto woken = poll.get();
    ASSERT_EQ(woken.status, 200) << woken.body.dump();
    ASSERT_EQ(woken.body["events"].size(), 1u);
    EXPECT_EQ(woken.body["events"][0]["type"], "rolled");
    // One event moves the cursor by one: a poll after 3 that brings one event says 4 is next.
    EXPECT_EQ(woken.body["next"], known + 1);
}

TEST_F(RoomsHttpTest, AReactionTooSoonIsRefusedWithRetryAfterAndEveryEventsAnswerSaysTheServersTime) {
    const auto code = StartedRoom();
    const std::string react = R"({"type": "react", "reaction": "wow"})";
    ASSERT_EQ(Send("POST", "/v1/rooms/" + code + "/intents", react, 1).status, 200);
    httplib::Client client("127.0.0.1", port_);
    const httplib::Headers headers{{"Authorization", "Bearer " + tokens_[1]}};
    // Sent without the Send helper, to read the Retry-After header from httplib's own response.
    // The clock hasn't moved since the first reaction, so the seconds left can be compared
    // exactly.
    auto refused = client.Post(("/v1/rooms/" + code + "/intents").c_str(), headers, react, "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    EXPECT_EQ(refused->get_header_value("Retry-After"), "2");
    // Asked by account 0, which hasn't reacted yet, so the answer can't be mistaken for the
    // refusal of a reaction too soon.
    const auto unknown = Send("POST", "/v1/rooms/" + code + "/intents", R"({"type": "react", "reaction": "boo"})", 0);
    EXPECT_EQ(unknown.status, 400);
    EXPECT_EQ(unknown.body["error"]["code"], 134);
    EXPECT_EQ(unknown.body["error"]["name"], "UnknownReaction");

    // With after=0 and wait=0 the whole history comes back at once. Its last event is account 1's
    // first reaction, as the two refused ones left none.
    const auto events = Send("GET", "/v1/rooms/" + code + "/events?after=0&wait=0", "", 0);
    ASSERT_EQ(events.status, 200);
    EXPECT_EQ(events.body["now"], clock_.NowMillis());
    EXPECT_EQ(events.body["events"].back()["type"], "reacted");
    const auto started = std::find_if(events.body["events"].begin(), events.body["events"].end(),
                                      [](const json& e) { return e["type"] == "started"; });
    ASSERT_NE(started, events.body["events"].end());
    const auto room = Send("GET", "/v1/rooms/" + code, "", 0);
    EXPECT_EQ((*started)["deadline"], room.body["turn"]["deadline"]) << "the reaction left the deadline";
    EXPECT_EQ(room.body["now"], clock_.NowMillis());
}

TEST_F(RoomsHttpTest, WaitingPollsHoldNoThread) {
    auto http = testing::TestHttpSettings();
    // With a single read thread, one poll that kept it would be enough to block the look at the
    // room below.
    http.readThreads = 1;
    StartServer(http);
    const auto code = StartedRoom();
    const auto known = Send("GET", "/v1/rooms/" + code, "", 1).body["events"].get<int>();
    std::vector<std::future<Reply>> polls;
    for (int i = 0; i < 4; ++i) {
        polls.push_back(std::async(std::launch::async, [&, i] {
            // No wait is given, yet the polls are held, so the default wait isn't zero. The index
            // is captured by value because the loop goes on changing it.
            return Send("GET", "/v1/rooms/" + code + "/events?after=" + std::to_string(known), "", i % 2);
        }));
    }
    UntilWaiting(4);
    EXPECT_EQ(Send("GET", "/v1/rooms/" + code, "", 0).status, 200) << "the one read thread is free";
    ASSERT_EQ(Send("POST", "/v1/rooms/" + code + "/intents", R"({"type": "roll"})", 0).status, 200);
    // One roll wakes all four, two polls for each player, and each gets the event.
    for (auto& p : polls) EXPECT_EQ(p.get().body["events"].size(), 1u);
}

TEST_F(RoomsHttpTest, WaitsAreTakenAndWokenWhenTheReadQueueIsFull) {
    auto http = testing::TestHttpSettings();
    http.readQueue = 0;  // full from the start: every read handed to the read threads is refused
    // Signing in and StartedRoom send only POSTs, which the full read queue doesn't refuse.
    StartServer(http);
    const auto code = StartedRoom();
    auto refused = Send("GET", "/v1/rooms/" + code, "", 0);
    EXPECT_EQ(refused.status, 503) << refused.body.dump();
    // A plain look is refused here, so the cursor can't come from the room's `events` count as
    // elsewhere; the events route still answers and its `next` serves instead.
    const auto known = Send("GET", "/v1/rooms/" + code + "/events?after=0", "", 1);
    ASSERT_EQ(known.status, 200) << known.body.dump();
    const auto next = known.body["next"].get<int>();
    std::vector<std::future<Reply>> polls;
    for (int i = 0; i < 2; ++i) {
        polls.push_back(std::async(std::launch::async, [&, i] {
            return Send("GET", "/v1/rooms/" + code + "/events?after=" + std::to_string(next) + "&wait=25", "", i);
        }));
    }
    UntilWaiting(2);
    ASSERT_EQ(Send("POST", "/v1/rooms/" + code + "/intents", R"({"type": "roll"})", 0).status, 200);
    for (auto& p : polls) {
        const auto woken = p.get();
        ASSERT_EQ(woken.status, 200) << woken.body.dump();
        ASSERT_EQ(woken.body["events"].size(), 1u);
        EXPECT_EQ(woken.body["events"][0]["type"], "rolled");
    }
}

TEST_F(RoomsHttpTest, AStoppingServerAnswersItsWaitsAtOnce) {
    const auto code = StartedRoom();
    // 99 lies beyond the events of a room just started, so the poll has nothing to return and is
    // held.
    auto poll = std::async(std::launch::async, [&] { return Send("GET", "/v1/rooms/" + code + "/events?after=99", "", 0); });
    UntilWaiting(1);
    // The poll must be held before this, both because UntilWaiting uses server_ and so that the
    // stop meets a real wait. The client then gets a normal 200 with no events, not a broken
    // connection.
    server_.reset();
    const auto answered = poll.get();
    EXPECT_EQ(answered.status, 200);
    EXPECT_TRUE(answered.body["events"].empty());
}

// The i-th of a series of well-formed codes, none of them `taken`.
std::string GuessedCode(int i, const std::string& taken) {
    // 31 characters, without I, L, O, 0 and 1. The number is written in base 31, lowest digit
    // first: 0 gives AAAAAA, 1 gives BAAAAA and 33 gives CBAAAA.
    const std::string alphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
    // Should the guess hit `taken`, the jump of 7919 lands far from the few hundred small numbers
    // the test uses, so no other guess is repeated.
    for (int n = i;; n += 7919) {
        std::string code;
        for (int k = 0, rest = n; k < 6; ++k, rest /= static_cast<int>(alphabet.size()))
            code += alphabet[static_cast<std::size_t>(rest) % alphabet.size()];
        if (code != taken) return code;
    }
}

// Codes that name no room count against the account and the client address, as failed sign-ins
// do: once locked out, a guesser learns nothing more, not even from the right code, and takes
// no seat; the players of the room, and other accounts, go on.
TEST_F(RoomsHttpTest, GuessingRoomCodesLocksTheGuesserOutOfRoomsItHasNoSeatIn) {
    // Three seats keep the room open after the host's, so the later refusals can't come from a
    // full room.
    const auto created = Send("POST", "/v1/rooms", R"({"players": 3})", 0);
    ASSERT_EQ(created.status, 201) << created.body.dump();
    const std::string code = created.body["code"];
    Reply last;
    int guesses = 0;
    // The cap of 500 makes a server without a lock-out fail the check below instead of looping for
    // ever.
    for (; guesses < 500 && last.status != 429; ++guesses) {
        last = Send("GET", "/v1/rooms/" + GuessedCode(guesses, code), "", 2);
        if (last.status != 429) {
            ASSERT_EQ(last.status, 404) << last.body.dump();
        }
    }
    ASSERT_EQ(last.status, 429) << "guessing went on unhindered for " << guesses << " codes";
    EXPECT_EQ(last.code(), 100);

    httplib::Client client("127.0.0.1", port_);
    const auto refused = client.Get(("/v1/rooms/" + code).c_str(), {{"Authorization", "Bearer " + tokens_[2]}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429) << "the right code answers as a wrong one would";
    ASSERT_TRUE(refused->has_header("Retry-After"));
    const auto retryAfter = std::stoi(refused->get_header_value("Retry-After"));
    EXPECT_GT(retryAfter, 0);
    EXPECT_LE(retryAfter, 15 * 60);
    // A join and a poll with the right code and a join with a wrong one must look the same, or the
    // answers would tell a guesser which code exists.
    for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
             {"POST", "/v1/rooms/" + code + "/join"},
             {"GET", "/v1/rooms/" + code + "/events?after=0&wait=0"},
             {"POST", "/v1/rooms/" + GuessedCode(guesses, code) + "/join"}}) {
        const auto r = Send(method, path, "", 2);
        EXPECT_EQ(r.status, 429) << method << " " << path << " " << r.body.dump();
        EXPECT_EQ(r.code(), 100) << method << " " << path;
    }

    const auto room = Send("GET", "/v1/rooms/" + code, "", 0);
    ASSERT_EQ(room.status, 200) << "the host is not locked out of its room";
    EXPECT_TRUE(room.body["seats"][1]["userId"].is_null()) << "the guesser took no seat";
    EXPECT_EQ(Send("POST", "/v1/rooms/" + code + "/join", "", 1).status, 200) << "another account joins";
}

}  // namespace
}  // namespace ludo::server
