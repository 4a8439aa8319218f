/*
 * Adds the `room` command, which creates, joins, starts, inspects and follows an online match from
 * a script. Each request goes through the RoomSession and is awaited by running frames until it
 * ends; a failure becomes a ScriptError. Two clocks are at work: answers and events arrive in real
 * time, while the match plays them on the virtual clock, so the waiting loops sleep in real time
 * and measure their limits with a steady clock. The runner keeps references to the engine and the
 * session, which must outlive it.
 */
#include "room_commands.h"

#include <charconv>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

namespace app {

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// A whole match at the shortest turn time takes minutes; one that has not moved for this
// long has stopped.
constexpr auto kQuietLimit = std::chrono::seconds(120);

// The room's own JSON, as the server sent it.
json Raw(const online_client::Room& room) { return json::parse(room.raw, nullptr, false); }

// The check comes first because a const json must not be indexed by a key it lacks. It is also
// false for anything but an object, so a reply that did not parse gives null.
json Member(const json& room, const char* name) { return room.contains(name) ? room[name] : json(nullptr); }

// Runs frames until the request ends, since its outcome is delivered on the main thread within a
// frame. The result is a reference into the pending object: use it within the same expression when
// `pending` is a temporary, or keep the pointer in a variable.
template <class T>
const T& Await(ScriptRunner& runner, const online_client::PendingPtr<T>& pending, const std::string& what) {
    while (!pending->ended()) runner.RunFrames(1);
    if (pending->failed())
        throw ScriptError(what + " failed (" + std::to_string(pending->errorCode()) + "): " + pending->errorMessage());
    return pending->result();
}

void PrintJoined(ScriptRunner& runner, const online_client::Room& room) {
    const json raw = Raw(room);
    runner.output() << json{{"code", room.code}, {"seats", Member(raw, "seats")}, {"commitment", room.commitment}}.dump()
                    << "\n";
}

// Trailing characters, an empty text and overflow are refused as well as values out of range: "4x"
// stops after the 4 and fails.
int Count(const std::string& text, int min, int max, const std::string& what) {
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max)
        throw ScriptError(what + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                          ", not \"" + text + "\"");
    return value;
}

// Waits in the quick-match queue, looking now and then, until the server seats the player.
online_client::Room AwaitQuickSeat(ScriptRunner& runner, online::RoomSession& rooms, int players) {
    // The longest wait a server allows, and then some.
    const auto giveUp = Clock::now() + std::chrono::seconds(600) + kQuietLimit;
    auto answer = rooms.QuickJoin(players);
    for (;;) {
        // `seat` refers into `answer`, so it must not be used once `answer` is replaced below. An
        // empty seat is no failure: the player is still queued.
        const auto& seat = Await(runner, answer, "room quick");
        if (seat) return *seat;
        if (Clock::now() > giveUp) throw ScriptError("no quick-match seat came within 720 seconds");
        // A real pause between looks; no frame runs meanwhile, so the virtual clock stands still.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        answer = rooms.QuickState();
    }
}

// Done means that the match scene has played far enough, not merely that the events have arrived.
// With `through` at 5, five played events suffice; without it, the last event must be "ended" and
// every event played.
bool Followed(const engine::Engine& engine, const online::RoomSession& rooms, std::optional<std::size_t> through) {
    const auto* scene = engine.activeScene();
    if (!scene || scene->name() != "Ludo" || !rooms.inRoom() || !rooms.caughtUp) return false;
    if (through) return rooms.played >= *through;
    return !rooms.events().empty() && rooms.events().back().type == "ended" && rooms.played == rooms.events().size();
}

void Follow(ScriptRunner& runner, engine::Engine& engine, online::RoomSession& rooms,
            std::optional<std::size_t> through) {
    // News is an event arrived or one more played: a long log being caught up on is not quiet.
    std::size_t seen = rooms.events().size();
    std::size_t played = rooms.played;
    auto lastNews = Clock::now();
    while (!Followed(engine, rooms, through)) {
        if (!rooms.inRoom()) throw ScriptError("\"room follow\" needs a room: create or join one first");
        if (!rooms.problem().empty()) throw ScriptError("the room's log cannot be followed: " + rooms.problem());
        // A requested quit ends the wait without an error.
        if (engine.quitRequested()) return;
        if (rooms.events().size() != seen || rooms.played != played) {
            seen = rooms.events().size();
            played = rooms.played;
            lastNews = Clock::now();
        } else if (Clock::now() - lastNews > kQuietLimit) {
            throw ScriptError("the room has had no event for 120 seconds");
        }
        // The events arrive in real time; the match plays each on the virtual clock.
        const auto* scene = engine.activeScene();
        // While the match still has events to play, frames run with no pause. Otherwise the loop
        // waits on the network, and without the short sleep it would spin and push the virtual
        // clock far ahead for nothing. Work already posted skips the sleep, as the next frame can
        // take it.
        const bool playing = scene && scene->name() == "Ludo" && !rooms.caughtUp;
        if (!playing && engine.mainThread().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        runner.RunFrames(1);
    }
}

}  // namespace

void AddRoomCommands(ScriptRunner& runner, engine::Engine& engine, online::RoomSession& rooms,
                     const online_client::RoomClient* client) {
    // An embedded database has no room client, hence no hook. The wait ends once nothing is in
    // flight or some work is posted for the frame to run.
    if (client)
        runner.AddBeforeFrame([&engine, client] {
            const auto deadline = Clock::now() + std::chrono::seconds(60);
            while (client->inFlight() > 0 && engine.mainThread().empty()) {
                if (Clock::now() > deadline) throw ScriptError("the server has not answered for 60 seconds");
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });

    runner.AddCommand("room", [&runner, &engine, &rooms](const std::string& args) {
        const auto space = args.find(' ');
        // With no space, `space` is npos and substr takes the whole text: "start" gives an empty
        // rest, while "create 4" gives "create" and "4".
        const std::string verb = args.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : args.substr(space + 1);
        if (!rooms.available())
            throw ScriptError("online matches need a server: start the game with a databaseUrl of http://host:port");
        if (verb == "create") {
            PrintJoined(runner, Await(runner, rooms.Create(Count(rest, 2, 4, "the number of players")), "room create"));
        } else if (verb == "quick") {
            const int players = Count(rest, 2, 4, "the number of players");
            // Count takes a range, so 3 gets through it and has to be refused here.
            if (players == 3) throw ScriptError("a quick match is for 2 or 4 players");
            PrintJoined(runner, AwaitQuickSeat(runner, rooms, players));
        } else if (verb == "join") {
            if (rest.empty()) throw ScriptError("\"room join\" needs the room's code");
            PrintJoined(runner, Await(runner, rooms.Join(rest), "room join"));
        } else if (verb == "start" && rest.empty()) {
            Await(runner, rooms.Start(), "room start");
        } else if (verb == "state" && rest.empty()) {
            const json raw = Raw(Await(runner, rooms.Refresh(), "room state"));
            json out;
            // A field the server left out is printed as null, so the line has the same keys every
            // time.
            for (const char* name : {"code", "seats", "turn", "rolls", "ended", "places", "steps", "seed"})
                out[name] = Member(raw, name);
            runner.output() << out.dump() << "\n";
        } else if (verb == "react") {
            if (rest.empty()) throw ScriptError("\"room react\" needs a reaction's id");
            // The session knows the seat only while the player has one, so this is checked before
            // anything is sent.
            const auto seat = rooms.mySeat();
            if (!seat) throw ScriptError("\"room react\" needs a seat in a room");
            Await(runner, rooms.Send({*seat, 0, rest}), "room react");
        } else if (verb == "follow") {
            // Left empty when no number is given, which makes Follow wait for the end of the
            // match.
            std::optional<std::size_t> through;
            if (!rest.empty()) through = static_cast<std::size_t>(Count(rest, 1, 1000000, "a number of events"));
            Follow(runner, engine, rooms, through);
        } else {
            throw ScriptError("\"room\" takes create N, quick N, join CODE, start, state, react ID or follow [N]");
        }
    });
}

}  // namespace app
