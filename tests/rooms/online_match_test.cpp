#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include "ludo_client.h"
#include "server_process.h"
#include "test_storage.h"
#include "support/ludo_process.h"
#include "support/temp_dir.h"

namespace {

using nlohmann::json;
using room_testing::LudoClient;

struct Account {
    std::string email, password, name, idToken, userId;
};

// Whole online matches: a real ludo-server on a spare loopback port and the real game as its
// headless clients, which only follow: the server's timer plays every seat by the computer's rule.
class OnlineMatchTest : public ::testing::Test {
protected:
    // A turn time short enough for a whole match to take seconds, not minutes.
    static constexpr const char* kShortTurn = "0.05";

    OnlineMatchTest() : server_(Server((dir_.path() / "server.db").string())) {}

    static std::unique_ptr<ludo::testing::ServerProcess> Server(const std::string& storage,
                                                                const std::string& turnSeconds = kShortTurn) {
        return std::make_unique<ludo::testing::ServerProcess>(LUDO_SERVER, storage,
                                                              std::vector<std::string>{"--turn-seconds", turnSeconds});
    }

    std::string url() const { return UrlOf(*server_); }
    static std::string UrlOf(const ludo::testing::ServerProcess& server) {
        return "http://127.0.0.1:" + std::to_string(server.port());
    }

    json Call(const std::string& method, const std::string& path, const json& body, const std::string& token,
              int* status = nullptr) {
        auto http = server_->Client();
        const httplib::Headers headers =
            token.empty() ? httplib::Headers{} : httplib::Headers{{"Authorization", "Bearer " + token}};
        auto reply = method == "GET" ? http.Get(path.c_str(), headers)
                                     : http.Post(path.c_str(), headers, body.dump(), "application/json");
        if (!reply) throw std::runtime_error("the server cannot be reached");
        if (status) *status = reply->status;
        return json::parse(reply->body, nullptr, false);
    }

    Account MakeAccount(const std::string& name) {
        Account a{name + "@example.com", "secret-" + name + "-123", name, "", ""};
        const auto made = Call("POST", "/v1/accounts/signup",
                               {{"email", a.email}, {"password", a.password}, {"displayName", a.name}}, "");
        a.idToken = made.at("idToken");
        a.userId = made.at("user").at("id");
        return a;
    }

    std::unique_ptr<LudoClient> SignedInClient(const Account& a, const std::string& serverUrl = {}) {
        auto client = std::make_unique<LudoClient>(LUDO_BINARY, serverUrl.empty() ? url() : serverUrl,
                                                   dir_.path() / ("client-" + a.name));
        client->Send("tap onlineButton\nwait 0.2\ntype emailLoginField " + a.email + "\ntype passwordLoginField " +
                     a.password + "\ntap LoginButton\nwait 0.5\ntap onlineMatchButton\nwait 0.1");
        return client;
    }

    json Room(const std::string& code, const Account& asker) { return Call("GET", "/v1/rooms/" + code, {}, asker.idToken); }

    // Every event of the room's log.
    std::vector<json> Log(const std::string& code, const Account& asker) {
        std::vector<json> events;
        for (;;) {
            const auto batch = Call("GET", "/v1/rooms/" + code + "/events?after=" + std::to_string(events.size()) +
                                               "&wait=0",
                                    {}, asker.idToken);
            if (batch.at("events").empty()) return events;
            for (const auto& e : batch.at("events")) events.push_back(e);
        }
    }

    // Waits while the server's timer plays the match, until it ends or its log holds `until` events.
    void AwaitTheEnd(const std::string& code, const Account& asker, std::int64_t until = INT64_MAX) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        for (;;) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the match does not end";
            const auto room = Room(code, asker);
            if (room.at("ended") == true || room.at("events").get<std::int64_t>() >= until) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Waits while the server's timer plays the match until its log holds an event that `wanted`
    // picks: which events come depends on the room's random seed, not on how long it has run.
    // Nothing when the match ended without one.
    template <class Pick>
    std::optional<json> AwaitLoggedEvent(const std::string& code, const Account& asker, Pick wanted) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        for (;;) {
            const bool ended = Room(code, asker).at("ended") == true;
            for (const auto& e : Log(code, asker))
                if (wanted(e)) return e;
            if (ended || std::chrono::steady_clock::now() > deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // The same match played on one device with the log's rolls rigged and its moves tapped.
    json PlayedLocally(const std::vector<json>& log, int players) {
        static const std::map<int, std::string> kModeButtons{
            {2, "TwoPlayersButton"}, {3, "ThreePlayersButton"}, {4, "FourPlayersButton"}};
        std::string script = "tap offlineButton\ntap " + kModeButtons.at(players) + "\n";
        for (const auto& e : log) {
            if (e.at("type") == "rolled") {
                script += "dice " + std::to_string(e.at("value").get<int>()) + "\ntap diceRollButton\nwait 1\n";
            } else if (e.at("type") == "moved") {
                std::string colour = e.at("colour");
                for (std::size_t i = 1; i < colour.size(); ++i) colour[i] = static_cast<char>(std::tolower(colour[i]));
                colour[0] = static_cast<char>(std::tolower(colour[0]));
                const int k = e.at("token");
                const std::string button = colour + (k == 3   ? "PLayer3Button"
                                                     : k == 4 ? "Player4button"
                                                              : "Player" + std::to_string(k) + "Button");
                script += "tap " + button + "\nwait 2\n";
            }
        }
        script += "state\n";
        const auto outcome = testing_support::RunLudo(LUDO_BINARY, dir_.path() / "local", script);
        EXPECT_EQ(outcome.status, 0) << outcome.out;
        const auto lines = outcome.out.substr(0, outcome.out.find_last_not_of('\n') + 1);
        return json::parse(lines.substr(lines.rfind('\n') + 1));
    }

    // Rewrites event n of the room's stored log, as a tampered database would hold it.
    void AlterStoredEvent(const std::string& code, const json& event) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir_.path() / "server.db").c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* update = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE room_events SET event = ?1 WHERE code = ?2 AND n = ?3", -1, &update,
                                     nullptr),
                  SQLITE_OK);
        const std::string text = event.dump();
        sqlite3_bind_text(update, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(update, 2, code.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 3, event.at("n").get<std::int64_t>());
        EXPECT_EQ(sqlite3_step(update), SQLITE_DONE);
        sqlite3_finalize(update);
        sqlite3_close(db);
    }

    // A two-player room the host created and the guest joined; answers its code.
    static std::string TwoSeatRoom(LudoClient& host, LudoClient& guest) {
        host.Send("room create 2");
        const std::string code = json::parse(host.ReadLine()).at("code");
        guest.Send("room join " + code);
        guest.ReadLine();
        return code;
    }

    // What a client started again, still signed in, types to come back to the room.
    static std::string Rejoin(const std::string& code) {
        return "tap onlineButton\nwait 0.2\ntap onlineMatchButton\nroom join " + code;
    }

    // A two-player room whose guest joined and then stood still, its match played to `events`.
    std::string RoomWithAnIdleGuest(const std::vector<Account>& accounts, LudoClient& host, LudoClient& guest,
                                    std::int64_t events) {
        const std::string code = TwoSeatRoom(host, guest);
        host.Send("room start\nroom follow\nstate");
        AwaitTheEnd(code, accounts[0], events);
        return code;
    }

    void FourClientsPlayAWholeMatch(const std::vector<std::string>& urls);
    void BackToTheMatchAfterARestart(const std::string& storage);
    void ShareTheCode(const std::string& storage);

    // What the match stands at: whose turn, every token's steps and square, the homes.
    static json MatchFields(const json& state) {
        static const std::regex kMatch("playerTurn|currentPlayerName|currentPlayer|.*Steps|total.*InHouse|.*ColName");
        json out = json::object();
        for (const auto& [key, value] : state.items())
            if (std::regex_match(key, kMatch)) out[key] = value;
        return out;
    }

    static void ExpectStepsAsTheServerCounts(const json& state, const json& room) {
        for (const auto& [colour, steps] : room.at("steps").items()) {
            std::string lower = colour;
            for (char& c : lower) c = static_cast<char>(std::tolower(c));
            for (int k = 1; k <= 4; ++k)
                EXPECT_EQ(state.at(lower + "Player" + std::to_string(k) + "Steps"), steps.at(k - 1)) << colour << k;
        }
    }

    testing_support::TempDir dir_;
    std::unique_ptr<ludo::testing::TestStorage> shared_;  // outlives the servers on it
    std::unique_ptr<ludo::testing::ServerProcess> server_;
};

// Four players, each on a client of the server at `urls[i % urls.size()]`, play a whole
// match: every client ends where the server's log and the same match played locally end.
void OnlineMatchTest::FourClientsPlayAWholeMatch(const std::vector<std::string>& urls) {
    std::vector<Account> accounts;
    for (const char* name : {"ann", "bo", "cy", "di"}) accounts.push_back(MakeAccount(name));
    std::vector<std::unique_ptr<LudoClient>> clients;
    for (std::size_t i = 0; i < accounts.size(); ++i)
        clients.push_back(SignedInClient(accounts[i], urls[i % urls.size()]));

    clients[0]->Send("room create 4");
    const auto created = json::parse(clients[0]->ReadLine());
    const std::string code = created.at("code");
    EXPECT_EQ(created.at("commitment").get<std::string>().size(), 64u);
    for (std::size_t i = 1; i < clients.size(); ++i) {
        clients[i]->Send("room join " + code);
        const auto joined = json::parse(clients[i]->ReadLine());
        EXPECT_EQ(joined.at("code"), code);
        EXPECT_EQ(joined.at("commitment"), created.at("commitment"));
        EXPECT_EQ(joined.at("seats").at(i).at("displayName"), accounts[i].name);
    }
    clients[0]->Send("room start");
    for (auto& c : clients) c->Send("room follow\nstate\nroom state");

    AwaitTheEnd(code, accounts[0]);
    const auto log = Log(code, accounts[0]);
    const auto room = Room(code, accounts[0]);
    const auto local = PlayedLocally(log, 4);
    for (const auto& e : log) {
        if (e.at("type") == "rolled" || e.at("type") == "moved") {
            EXPECT_EQ(e.at("auto"), true) << e;
        }
    }

    for (std::size_t i = 0; i < clients.size(); ++i) {
        const auto state = json::parse(clients[i]->ReadLine());
        const auto reported = json::parse(clients[i]->ReadLine());
        EXPECT_EQ(state.at("scene"), "Ludo");
        EXPECT_EQ(state.at("diceCheck"), "Dice verified") << "client " << i;
        EXPECT_EQ(state.at("roomEventsPlayed"), log.size());
        EXPECT_EQ(MatchFields(state), MatchFields(local)) << "client " << i;
        ExpectStepsAsTheServerCounts(state, room);
        EXPECT_EQ(reported.at("ended"), true);
        EXPECT_EQ(reported.at("seed").get<std::string>().size(), 64u);
        EXPECT_EQ(reported.at("rolls"), room.at("rolls"));
        EXPECT_EQ(clients[i]->Finish(), 0);
    }
}

TEST_F(OnlineMatchTest, FourClientsFollowAWholeMatchToTheServersEndAndTheSameMatchPlayedLocally) {
    FourClientsPlayAWholeMatch({url()});
}

// Two servers on one PostgreSQL, two clients on each: the room, its log and its timer are the
// storage's, so every client sees one match.
TEST_F(OnlineMatchTest, FourClientsSplitBetweenTwoServersOnOneDatabasePlayOneMatch) {
    if (const auto why = ludo::testing::TestStorage::UnavailableReason(ludo::testing::Backend::Postgres); !why.empty())
        GTEST_SKIP() << why;
    shared_ = std::make_unique<ludo::testing::TestStorage>(ludo::testing::Backend::Postgres);
    server_ = Server(shared_->location());
    const auto other = Server(shared_->location());
    FourClientsPlayAWholeMatch({url(), UrlOf(*other)});
}

// Two players who ask for a quick match of two are seated together; one alone gets the
// computer after the wait, and its client follows a log with a computer seat to a verified end.
TEST_F(OnlineMatchTest, QuickMatchSeatsTwoStrangersTogetherAndFillsALoneOnesRoomWithTheComputer) {
    server_ = std::make_unique<ludo::testing::ServerProcess>(
        LUDO_SERVER, (dir_.path() / "quick.db").string(),
        std::vector<std::string>{"--turn-seconds", kShortTurn, "--quick-match-seconds", "1"});
    const std::vector<Account> accounts{MakeAccount("ann"), MakeAccount("bo"), MakeAccount("cy")};
    auto ann = SignedInClient(accounts[0]);
    auto bo = SignedInClient(accounts[1]);
    ann->Send("room quick 2");
    bo->Send("room quick 2");
    const auto annSeat = json::parse(ann->ReadLine());
    const auto boSeat = json::parse(bo->ReadLine());
    EXPECT_EQ(annSeat.at("code"), boSeat.at("code"));
    EXPECT_EQ(annSeat.at("commitment"), boSeat.at("commitment"));
    std::set<std::string> seated;
    for (const auto& seat : annSeat.at("seats")) seated.insert(seat.at("userId").get<std::string>());
    EXPECT_EQ(seated, (std::set<std::string>{accounts[0].userId, accounts[1].userId})) << annSeat;

    auto cy = SignedInClient(accounts[2]);
    cy->Send("room quick 2\nroom state\nroom follow\nstate");
    const auto alone = json::parse(cy->ReadLine());
    EXPECT_EQ(alone.at("seats").at(0).at("userId"), accounts[2].userId);
    EXPECT_EQ(alone.at("seats").at(1).at("computer"), true) << alone;
    const auto reported = json::parse(cy->ReadLine());
    EXPECT_EQ(reported.at("seats").at(1).at("computer"), true) << reported;
    EXPECT_TRUE(reported.at("seats").at(1).at("userId").is_null());
    const auto state = json::parse(cy->ReadLine());
    EXPECT_EQ(state.at("diceCheck"), "Dice verified") << state;
    const std::string code = alone.at("code");
    EXPECT_EQ(MatchFields(state), MatchFields(PlayedLocally(Log(code, accounts[2]), 2)));
}

// "Play with anyone" in the lobby: the first to tap waits in the queue, the second's tap seats
// both, and both phones go on to the match of one room.
TEST_F(OnlineMatchTest, PlayWithAnyoneInTheLobbyBringsTwoPhonesToOneMatch) {
    server_ = Server((dir_.path() / "lobby-quick.db").string(), "5");
    const std::vector<Account> accounts{MakeAccount("ann"), MakeAccount("bo")};
    auto ann = SignedInClient(accounts[0]);
    auto bo = SignedInClient(accounts[1]);
    ann->Send("tap quick2Button\nwait 0.1\nstate");
    const auto waiting = json::parse(ann->ReadLine());
    EXPECT_EQ(waiting.at("scene"), "LobbyScene") << waiting;
    EXPECT_EQ(waiting.at("queued"), true) << waiting;
    bo->Send("tap quick2Button\nwait 0.1\nroom follow 1\nstate\nroom state");
    EXPECT_EQ(json::parse(bo->ReadLine()).at("scene"), "Ludo");
    const auto boRoom = json::parse(bo->ReadLine());
    ann->Send("wait 2\nroom follow 1\nstate\nroom state");
    EXPECT_EQ(json::parse(ann->ReadLine()).at("scene"), "Ludo");
    const auto annRoom = json::parse(ann->ReadLine());
    EXPECT_EQ(annRoom.at("code"), boRoom.at("code"));
    EXPECT_EQ(annRoom.at("seats").at(0).at("userId"), accounts[0].userId);
    EXPECT_EQ(annRoom.at("seats").at(1).at("userId"), accounts[1].userId);
}

// A seat's own tap is an intent the referee takes; one out of turn, or a start by a guest, is
// refused. The turn time is long here, so the test's taps come before the timer.
TEST_F(OnlineMatchTest, ATapOutOfTurnIsRefusedAndTheSeatsOwnTapIsTaken) {
    server_ = Server((dir_.path() / "taps.db").string(), "5");
    const std::vector<Account> accounts{MakeAccount("ann"), MakeAccount("bo")};
    auto host = SignedInClient(accounts[0]);
    auto guest = SignedInClient(accounts[1]);
    const std::string code = TwoSeatRoom(*host, *guest);
    // Only the host may start; the guest's try is refused by the referee.
    guest->Send("room start");
    const auto refusedStart = guest->ReadLine();
    EXPECT_NE(refusedStart.find("(122)"), std::string::npos) << refusedStart;
    // The refusal ends the guest's script; it comes back signed in and joins again.
    guest = nullptr;
    guest = std::make_unique<LudoClient>(LUDO_BINARY, url(), dir_.path() / "client-bo");
    guest->Send(Rejoin(code));
    guest->ReadLine();
    host->Send("room start");

    // Red rolls first: yellow's tap on the die is an intent the referee refuses, red's is
    // taken and comes back as the log's next event.
    // Each phone names the turn for its own player: red's is "Your turn", yellow's names red's
    // player.
    guest->Send("room follow 4\nwait 0.1\nshow turnBanner\ntap diceRollButton\nwait 0.1\nshow onlineStatusText");
    EXPECT_EQ(json::parse(guest->ReadLine()).at("text"), accounts[0].name + "'s turn");
    EXPECT_EQ(json::parse(guest->ReadLine()).at("text"), "It is not your turn");
    host->Send("room follow 4\nwait 0.1\nshow turnBanner\ntap diceRollButton\nroom follow 5\nstate\nshow onlineStatusText");
    EXPECT_EQ(json::parse(host->ReadLine()).at("text"), "Your turn");
    EXPECT_EQ(json::parse(host->ReadLine()).at("roomEventsPlayed"), 5);
    EXPECT_EQ(json::parse(host->ReadLine()).at("text"), "");
    const auto firstRoll = Log(code, accounts[0]).at(4);
    EXPECT_EQ(firstRoll.at("type"), "rolled");
    EXPECT_EQ(firstRoll.at("colour"), "RED");
    EXPECT_EQ(firstRoll.at("auto"), false);
}

TEST_F(OnlineMatchTest, AClientKilledMidMatchRejoinsAndCatchesUp) {
    const std::vector<Account> accounts{MakeAccount("ann"), MakeAccount("bo")};
    auto host = SignedInClient(accounts[0]);
    auto guest = SignedInClient(accounts[1]);
    const std::string code = TwoSeatRoom(*host, *guest);
    host->Send("room start\nroom follow\nstate");

    // The guest is killed while it follows, the server's timer playing on without it.
    guest->Send("room follow\nstate");
    AwaitTheEnd(code, accounts[0], 40);
    guest->Kill();
    AwaitTheEnd(code, accounts[0]);

    // Back on the same account: the room's whole log brings the match to its end.
    auto back = std::make_unique<LudoClient>(LUDO_BINARY, url(), dir_.path() / "client-bo");
    back->Send(Rejoin(code) + "\nroom follow\nstate");
    back->ReadLine();
    const auto rejoined = json::parse(back->ReadLine());
    const auto hostState = json::parse(host->ReadLine());
    EXPECT_EQ(rejoined.at("diceCheck"), "Dice verified");
    EXPECT_EQ(MatchFields(rejoined), MatchFields(hostState));
    ExpectStepsAsTheServerCounts(rejoined, Room(code, accounts[0]));
    EXPECT_EQ(MatchFields(hostState), MatchFields(PlayedLocally(Log(code, accounts[0]), 2)));
}

// The room the game keeps in its preferences for a way back: code and seat, or none.
json KeptRoom(const std::filesystem::path& clientDir) {
    std::ifstream in(clientDir / "player.json");
    const auto prefs = json::parse(in, nullptr, false);
    return prefs.is_object() && prefs.contains("room") ? prefs.at("room") : json(nullptr);
}

// A player whose game ends mid-match starts it again: the main menu offers the way back,
// and one tap takes them to their own seat of the match, caught up from the room's log.
void OnlineMatchTest::BackToTheMatchAfterARestart(const std::string& storage) {
    server_ = Server(storage, "5");
    const std::vector<Account> accounts{MakeAccount("ann"), MakeAccount("bo")};
    auto host = SignedInClient(accounts[0]);
    auto guest = SignedInClient(accounts[1]);
    const std::string code = TwoSeatRoom(*host, *guest);
    EXPECT_EQ(KeptRoom(dir_.path() / "client-bo"), (json{{"code", code}, {"seat", 1}}));
    EXPECT_EQ(KeptRoom(dir_.path() / "client-ann"), (json{{"code", code}, {"seat", 0}}));
    host->Send("room start\nroom follow 4\nstate");
    EXPECT_EQ(json::parse(host->ReadLine()).at("scene"), "Ludo");
    guest->Kill();

    auto back = std::make_unique<LudoClient>(LUDO_BINARY, url(), dir_.path() / "client-bo");
    back->Send("tap onlineButton\nwait 0.2\nshow backToMatchButton\ntap backToMatchButton\nwait 0.2\n"
               "room follow 4\nstate\nshow turnBanner");
    const auto offered = json::parse(back->ReadLine());
    EXPECT_EQ(offered.at("active"), true);
    EXPECT_EQ(offered.at("text"), "Back to the match");
    const auto state = json::parse(back->ReadLine());
    EXPECT_EQ(state.at("scene"), "Ludo");
    EXPECT_EQ(state.at("room"), code);
    EXPECT_EQ(state.at("roomEventsPlayed"), 4);
    EXPECT_EQ(json::parse(back->ReadLine()).at("text"), accounts[0].name + "'s turn")
        << "the guest is back in its own seat, yellow, with red to roll";
    EXPECT_EQ(Room(code, accounts[1]).at("seat"), 1);
}

TEST_F(OnlineMatchTest, AGameStartedAgainOffersBackToTheMatchAndRejoinsItsSeat) {
    BackToTheMatchAfterARestart((dir_.path() / "back.db").string());
}

TEST_F(OnlineMatchTest, AGameStartedAgainOffersBackToTheMatchAndRejoinsItsSeatOnPostgres) {
    if (const auto why = ludo::testing::TestStorage::UnavailableReason(ludo::testing::Backend::Postgres); !why.empty())
        GTEST_SKIP() << why;
    shared_ = std::make_unique<ludo::testing::TestStorage>(ludo::testing::Backend::Postgres);
    BackToTheMatchAfterARestart(shared_->location());
}

// The lobby copies the room's code for the player to hand on: the button shows once there is
// a room, and without a window (no clipboard) the player is told to say the code instead.
void OnlineMatchTest::ShareTheCode(const std::string& storage) {
    server_ = Server(storage, "5");
    const auto host = SignedInClient(MakeAccount("ann"));
    host->Send("show copyCodeButton\nroom create 3\nwait 0.1\nshow copyCodeButton\ntap copyCodeButton\nclipboard\n"
               "show statusText\nsounds");
    EXPECT_EQ(json::parse(host->ReadLine()).at("active"), false) << "no room, no code to copy";
    const std::string code = json::parse(host->ReadLine()).at("code");
    EXPECT_EQ(json::parse(host->ReadLine()).at("active"), true);
    EXPECT_EQ(json::parse(host->ReadLine()).at("text"), code);
    EXPECT_EQ(json::parse(host->ReadLine()).at("text"), "This device cannot copy: tell your friends the code.");
    EXPECT_NE(host->ReadLine().find("buttonAudioSource"), std::string::npos);
    EXPECT_EQ(host->Finish(), 0);
}

TEST_F(OnlineMatchTest, TheLobbyCopiesTheRoomsCode) { ShareTheCode((dir_.path() / "share.db").string()); }

TEST_F(OnlineMatchTest, TheLobbyCopiesTheRoomsCodeOnPostgres) {
    if (const auto why = ludo::testing::TestStorage::UnavailableReason(ludo::testing::Backend::Postgres); !why.empty())
        GTEST_SKIP() << why;
    shared_ = std::make_unique<ludo::testing::TestStorage>(ludo::testing::Backend::Postgres);
    ShareTheCode(shared_->location());
}

// A kept room whose match ended while the game was closed is forgotten, and the player told.
TEST_F(OnlineMatchTest, AKeptRoomWhoseMatchEndedMeanwhileIsForgottenWithANotice) {
    const std::vector<Account> accounts{MakeAccount("ann"), MakeAccount("bo")};
    auto host = SignedInClient(accounts[0]);
    auto guest = SignedInClient(accounts[1]);
    const std::string code = TwoSeatRoom(*host, *guest);
    guest->Kill();
    host->Send("room start\nroom follow\nstate");
    AwaitTheEnd(code, accounts[0]);
    const auto hostState = host->ReadLine();
    ASSERT_TRUE(json::accept(hostState)) << hostState;
    EXPECT_EQ(KeptRoom(dir_.path() / "client-ann"), nullptr) << "a match followed to its end is no longer kept";
    ASSERT_EQ(KeptRoom(dir_.path() / "client-bo"), (json{{"code", code}, {"seat", 1}}));

    auto back = std::make_unique<LudoClient>(LUDO_BINARY, url(), dir_.path() / "client-bo");
    back->Send("tap onlineButton\nwait 0.2\ntap backToMatchButton\nwait 0.2\nshow onlineMatchText\n"
               "show backToMatchButton\nstate");
    const auto told = back->ReadLine();
    ASSERT_TRUE(json::accept(told)) << told;
    EXPECT_EQ(json::parse(told).at("text"), "That match is over.");
    EXPECT_EQ(json::parse(back->ReadLine()).at("active"), false);
    EXPECT_EQ(json::parse(back->ReadLine()).at("scene"), "MainScene");
    EXPECT_EQ(back->Finish(), 0);
    EXPECT_EQ(KeptRoom(dir_.path() / "client-bo"), nullptr);
}

// The seed can only be checked once the match is over, and then it catches a log that was
// changed after the fact: a client that reads a roll the referee never drew says which.
TEST_F(OnlineMatchTest, ARollAlteredInTheStoredLogFailsTheDiceCheckOfTheClientThatReadsIt) {
    const std::vector<Account> accounts{MakeAccount("ann"), MakeAccount("bo")};
    auto host = SignedInClient(accounts[0]);
    auto guest = SignedInClient(accounts[1]);
    const auto code = RoomWithAnIdleGuest(accounts, *host, *guest, 40);

    // A roll below five that offered nothing, told as one more, which offers nothing either: a
    // token in its yard needs a six, and one on the track that the roll could not move is nearer
    // its end than the roll. The match goes on just the same, only the dice tell.
    const auto altered = AwaitLoggedEvent(code, accounts[0], [](const json& e) {
        return e.at("type") == "rolled" && e.at("offered").empty() && e.at("value") < 5;
    });
    ASSERT_TRUE(altered) << "the whole match had no roll below five that offered nothing";
    const int told = altered->at("value").get<int>() + 1;
    json changed = *altered;
    changed["value"] = told;
    AlterStoredEvent(code, changed);

    // The guest's script has stood still since it joined, so its frames have asked for none
    // of the match's events: it reads them now, the altered one among them.
    guest->Send("room follow\nstate");
    AwaitTheEnd(code, accounts[0]);
    const auto guestState = json::parse(guest->ReadLine());
    const auto hostState = json::parse(host->ReadLine());
    EXPECT_EQ(hostState.at("diceCheck"), "Dice verified");
    EXPECT_EQ(guestState.at("diceCheck"), "Roll " + std::to_string(altered->at("roll").get<int>() + 1) +
                                              " does not match: it showed " + std::to_string(told) +
                                              ", the seed gives " + std::to_string(altered->at("value").get<int>()));
    EXPECT_EQ(MatchFields(guestState), MatchFields(hostState));
}

// After every step the match is checked against what the log says it led to; a match that
// differs is rebuilt from the log read afresh, and one that still differs stops with why.
TEST_F(OnlineMatchTest, AMatchThatDiffersFromTheLogIsRebuiltFromItAndStopsWhenItStillDiffers) {
    const std::vector<Account> accounts{MakeAccount("ann"), MakeAccount("bo")};
    auto host = SignedInClient(accounts[0]);
    auto guest = SignedInClient(accounts[1]);
    const auto code = RoomWithAnIdleGuest(accounts, *host, *guest, 40);
    const auto moved = AwaitLoggedEvent(code, accounts[0], [](const json& e) { return e.at("type") == "moved"; });
    ASSERT_TRUE(moved) << "the whole match had no move";
    json changed = *moved;
    changed["steps"] = moved->at("steps").get<int>() + 1;
    AlterStoredEvent(code, changed);

    guest->Send("room follow\nstate");
    const auto stopped = guest->ReadLine();
    EXPECT_NE(stopped.find("This match cannot follow the server: "), std::string::npos) << stopped;
    EXPECT_NE(stopped.find("steps in, the log says " + changed.at("steps").dump()), std::string::npos) << stopped;
    EXPECT_EQ(guest->Finish(), 2);
    std::ifstream file(dir_.path() / "client-bo" / "ludo.log");
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::size_t rebuilds = 0;
    for (auto at = written.find("it is rebuilt from the log"); at != std::string::npos;
         at = written.find("it is rebuilt from the log", at + 1))
        ++rebuilds;
    EXPECT_EQ(rebuilds, 2u) << written;

    AwaitTheEnd(code, accounts[0]);
    EXPECT_EQ(json::parse(host->ReadLine()).at("diceCheck"), "Dice verified") << "the host read the log untouched";
}

// The guest's phone shows the time left on red's turn from the server's deadline, the host's
// reaction by red's corner (until the guest mutes red), and, when the server plays for red,
// who was played for; the host, run out twice, is asked whether they are still there.
TEST_F(OnlineMatchTest, TheTurnClockReactionsAndTheSeatPlayedForShowOnThePhones) {
    server_ = Server((dir_.path() / "signals.db").string(), "1");
    const std::vector<Account> accounts{MakeAccount("ann"), MakeAccount("bo")};
    auto host = SignedInClient(accounts[0]);
    auto guest = SignedInClient(accounts[1]);
    const std::string code = TwoSeatRoom(*host, *guest);
    host->Send("room start\nroom react good_game\nroom follow 4\nstate");
    const auto hostState = json::parse(host->ReadLine());
    ASSERT_TRUE(hostState.at("turnSecondsLeft").is_number()) << hostState;
    EXPECT_LE(hostState.at("turnSecondsLeft").get<int>(), 1);

    const auto log = Log(code, accounts[0]);
    const auto reacted = std::find_if(log.begin(), log.end(), [](const json& e) { return e.at("type") == "reacted"; });
    ASSERT_NE(reacted, log.end());
    EXPECT_EQ(reacted->at("colour"), "RED");
    EXPECT_EQ(reacted->at("reaction"), "good_game");
    const auto reactedAt = reacted->at("n").get<int>();
    guest->Send("room follow " + std::to_string(reactedAt + 1) + "\nstate\ntap redNameTag\nstate\ntap redNameTag");
    const auto shown = json::parse(guest->ReadLine());
    EXPECT_EQ(shown.at("reactionsShown"), json({{"RED", "good_game"}})) << shown;
    const auto muted = json::parse(guest->ReadLine());
    EXPECT_EQ(muted.at("mutedColours"), json::array({"RED"}));
    EXPECT_EQ(muted.at("reactionsShown"), json::object());

    // Red's person never taps: the server plays for them.
    const auto played = AwaitLoggedEvent(code, accounts[0], [](const json& e) {
        return e.value("auto", false) && e.at("colour") == "RED";
    });
    ASSERT_TRUE(played);
    guest->Send("room follow " + std::to_string(played->at("n").get<int>() + 1) + "\nstate");
    EXPECT_EQ(json::parse(guest->ReadLine()).at("playedForNotice"), "Played for ann: time ran out");

    // Two of red's turns run out: red's own phone asks.
    int redTurns = 0;
    std::optional<json> second;
    second = AwaitLoggedEvent(code, accounts[0], [&redTurns](const json& e) {
        if (e.at("type") == "started") redTurns = 0;
        if (e.at("type") == "rolled" && e.at("colour") == "RED" && e.at("auto") == true) ++redTurns;
        return redTurns == 2;
    });
    ASSERT_TRUE(second) << "the match ended before red rolled twice";
    host->Send("room follow " + std::to_string(second->at("n").get<int>() + 1) +
               "\nstate\ntap stillHereButton\nstate");
    EXPECT_EQ(json::parse(host->ReadLine()).at("stillThereAsked"), true);
    EXPECT_EQ(json::parse(host->ReadLine()).at("stillThereAsked"), false);

    // The second of two quick reactions is refused with the time to wait.
    int status = 0;
    const auto body = json{{"type", "react"}, {"reaction", "wow"}};
    Call("POST", "/v1/rooms/" + code + "/intents", body, accounts[1].idToken, &status);
    EXPECT_EQ(status, 200);
    const auto refused = Call("POST", "/v1/rooms/" + code + "/intents", body, accounts[1].idToken, &status);
    EXPECT_EQ(status, 429);
    EXPECT_EQ(refused.at("error").at("code"), 100);
    const auto unknown =
        Call("POST", "/v1/rooms/" + code + "/intents", {{"type", "react"}, {"reaction", "rude"}}, accounts[0].idToken, &status);
    EXPECT_EQ(status, 400);
    EXPECT_EQ(unknown.at("error").at("code"), 134);
}

}  // namespace
