/*
 * Turns the JSON text of a room, an event batch or an accepted intent into the client's structs,
 * and refuses the whole answer at the first field that breaks a rule. Each public decoder runs
 * inside Guarded: Parse builds the json tree, then small field helpers read from it and throw
 * Broken when a value is missing, of the wrong type or out of range. Guarded turns the throw into
 * an error result, so a half-filled struct never reaches the caller. No state is kept between
 * calls.
 */
#include "room_decoder.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace online_client {
namespace {

using nlohmann::json;

// What the decoders below find wrong; caught once, at their edge.
struct Broken : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Answers a reference into `object`, so the caller must keep that json alive while using it. A
// null member counts as present here; it is the caller's type check that refuses it.
const json& Need(const json& object, const char* name) {
    if (!object.is_object() || !object.contains(name)) throw Broken(std::string("holds no \"") + name + "\"");
    return object.at(name);
}

std::string Text(const json& object, const char* name) {
    const json& v = Need(object, name);
    if (!v.is_string()) throw Broken(std::string("\"") + name + "\" is not a text");
    return v.get<std::string>();
}

// Absent and null both become the empty string, which callers cannot tell from an empty text that
// was sent. A value of another type is still refused.
std::string OptionalText(const json& object, const char* name) {
    if (!object.contains(name) || object.at(name).is_null()) return {};
    return Text(object, name);
}

// Callers pass a `min` of 0 or more, and the range check leans on that: a number above INT64_MAX
// turns negative in the conversion (18446744073709551615 becomes -1) and is then refused as below
// `min`.
std::int64_t Integer(const json& object, const char* name, std::int64_t min, std::int64_t max) {
    const json& v = Need(object, name);
    if (!v.is_number_integer()) throw Broken(std::string("\"") + name + "\" is not a whole number");
    const auto i = v.get<std::int64_t>();
    if (i < min || i > max) throw Broken(std::string("\"") + name + "\" is out of range");
    return i;
}

// Only an absent flag reads as false; a null one is refused, unlike the optional texts and lists.
bool Flag(const json& object, const char* name) {
    if (!object.contains(name)) return false;
    const json& v = object.at(name);
    if (!v.is_boolean()) throw Broken(std::string("\"") + name + "\" is not true or false");
    return v.get<bool>();
}

// Absent and null give an empty list. A bad item throws out of `each` and ends the whole decode,
// so a list is never silently shortened.
template <class T, class Each>
std::vector<T> List(const json& object, const char* name, Each each) {
    std::vector<T> out;
    if (!object.contains(name) || object.at(name).is_null()) return out;
    const json& v = object.at(name);
    if (!v.is_array()) throw Broken(std::string("\"") + name + "\" is not a list");
    for (const auto& item : v) out.push_back(each(item));
    return out;
}

// The range is checked in 64 bits before the value is narrowed to int: 4294967297 is refused here,
// while a narrowed copy would have read as 1. A 2.0 is refused too, since it is not an integer to
// the library.
int Token(const json& v) {
    if (!v.is_number_integer() || v.get<std::int64_t>() < 1 || v.get<std::int64_t>() > 4)
        throw Broken("names a token that is not 1 to 4");
    return v.get<int>();
}

int DieValue(const json& v) {
    if (!v.is_number_integer() || v.get<std::int64_t>() < 1 || v.get<std::int64_t>() > 6)
        throw Broken("holds a roll that is not 1 to 6");
    return v.get<int>();
}

std::string Colour(const json& v) {
    if (!v.is_string()) throw Broken("holds a colour that is not a text");
    const auto c = v.get<std::string>();
    if (c != "RED" && c != "GREEN" && c != "YELLOW" && c != "BLUE") throw Broken("holds an unknown colour");
    return c;
}

std::string OptionalColour(const json& object, const char* name) {
    if (!object.contains(name) || object.at(name).is_null()) return {};
    return Colour(object.at(name));
}

// A colour the answer leaves out has no entry in the map, so readers must not count on all four
// being there.
std::map<std::string, std::vector<int>> Steps(const json& object) {
    std::map<std::string, std::vector<int>> steps;
    if (!object.contains("steps") || object.at("steps").is_null()) return steps;
    const json& v = object.at("steps");
    if (!v.is_object()) throw Broken("holds steps that are not an object");
    for (const auto& [colour, counts] : v.items()) {
        // The key is wrapped in a json value to reuse the check on colours; only its throw
        // matters, the result is dropped.
        Colour(json(colour));
        if (!counts.is_array() || counts.size() != 4) throw Broken("holds steps that are not four per colour");
        for (const auto& c : counts)
            if (!c.is_number_integer() || c.get<std::int64_t>() < 0 || c.get<std::int64_t>() > 1000)
                throw Broken("holds a step count out of range");
        // Each count is known to be an integer from 0 to 1000 by now, so the conversion to int
        // loses nothing.
        steps[colour] = counts.get<std::vector<int>>();
    }
    return steps;
}

RoomSeat Seat(const json& v) {
    RoomSeat seat;
    seat.colour = Colour(Need(v, "colour"));
    seat.userId = OptionalText(v, "userId");
    seat.displayName = OptionalText(v, "displayName");
    return seat;
}

RoomTurn Turn(const json& v) {
    RoomTurn turn;
    turn.seat = static_cast<int>(Integer(v, "seat", 0, 3));
    turn.colour = Colour(Need(v, "colour"));
    turn.phase = Text(v, "phase");
    turn.offered = List<int>(v, "offered", Token);
    // An absent deadline keeps the struct's default, but a null one reaches Integer and fails the
    // answer.
    if (v.contains("deadline")) turn.deadline = Integer(v, "deadline", 0, INT64_MAX);
    return turn;
}

// The fields read first may come with any type of event. An unknown type is kept with just those,
// so it does not make the rest of its batch unreadable.
RoomEvent Event(const json& v) {
    RoomEvent e;
    e.n = Integer(v, "n", 0, INT64_MAX);
    e.type = Text(v, "type");
    if (v.contains("seat")) e.seat = static_cast<int>(Integer(v, "seat", 0, 3));
    if (v.contains("colour")) e.colour = Colour(v.at("colour"));
    e.userId = OptionalText(v, "userId");
    e.displayName = OptionalText(v, "displayName");
    e.automatic = Flag(v, "auto");
    if (v.contains("deadline")) e.deadline = Integer(v, "deadline", 0, INT64_MAX);
    // Here the type decides which further fields are demanded: a "rolled" event without "value" is
    // refused, while a "moved" event that carries one has it ignored.
    if (e.type == "rolled") {
        e.roll = Integer(v, "roll", 0, INT64_MAX);
        e.value = DieValue(Need(v, "value"));
        e.offered = List<int>(v, "offered", Token);
        e.turn = OptionalColour(v, "turn");
    } else if (e.type == "moved") {
        e.token = Token(Need(v, "token"));
        e.steps = static_cast<int>(Integer(v, "steps", 0, 1000));
        e.turn = OptionalColour(v, "turn");
    } else if (e.type == "ended") {
        e.places = List<std::string>(v, "places", Colour);
        e.seed = OptionalText(v, "seed");
    } else if (e.type == "reacted") {
        e.reaction = OptionalText(v, "reaction");
    }
    return e;
}

json Parse(std::string_view body) {
    // The last argument turns the parser's exceptions off; bad input comes back as a discarded
    // value, which becomes a Broken with a short message.
    auto parsed = json::parse(body.begin(), body.end(), nullptr, false);
    if (parsed.is_discarded()) throw Broken("is not JSON");
    return parsed;
}

// Broken's messages are written to follow the words put before them here: a missing code reads
// `the server's room answer holds no "code"`. Exceptions of the JSON library are caught as well.
template <class T, class Decode>
Result<T> Guarded(Decode decode) {
    try {
        return decode();
    } catch (const std::exception& e) {
        return ludo::service::MakeError(ErrorCode::Unavailable, std::string("the server's room answer ") + e.what());
    }
}

}  // namespace

Result<Room> DecodeRoom(std::string_view body) {
    return Guarded<Room>([body] {
        const json v = Parse(body);
        Room room;
        room.code = Text(v, "code");
        room.players = static_cast<int>(Integer(v, "players", 2, 4));
        room.host = OptionalText(v, "host");
        // A null seat or turn counts as absent and leaves the member at its default.
        if (v.contains("seat") && !v.at("seat").is_null()) room.seat = static_cast<int>(Integer(v, "seat", 0, 3));
        room.seats = List<RoomSeat>(v, "seats", Seat);
        room.started = Flag(v, "started");
        if (v.contains("turn") && !v.at("turn").is_null()) room.turn = Turn(v.at("turn"));
        room.steps = Steps(v);
        room.rolls = List<int>(v, "rolls", DieValue);
        if (v.contains("events")) room.events = Integer(v, "events", 0, INT64_MAX);
        room.ended = Flag(v, "ended");
        room.places = List<std::string>(v, "places", Colour);
        room.commitment = OptionalText(v, "commitment");
        room.seed = OptionalText(v, "seed");
        if (v.contains("now")) room.serverNow = Integer(v, "now", 0, INT64_MAX);
        // Written from the parsed tree, so it also holds fields the decoder does not read, though
        // not the body's original spacing.
        room.raw = v.dump();
        return room;
    });
}

Result<EventBatch> DecodeEvents(std::string_view body) {
    return Guarded<EventBatch>([body] {
        const json v = Parse(body);
        EventBatch batch;
        batch.events = List<RoomEvent>(v, "events", Event);
        // Required even when the list of events is empty or absent.
        batch.next = Integer(v, "next", 0, INT64_MAX);
        if (v.contains("now")) batch.serverNow = Integer(v, "now", 0, INT64_MAX);
        return batch;
    });
}

Result<std::int64_t> DecodeAccepted(std::string_view body) {
    // The parsed temporary lives until the full expression ends, and Integer answers by value, so
    // nothing dangles.
    return Guarded<std::int64_t>([body] { return Integer(Parse(body), "accepted", 0, INT64_MAX); });
}

}  // namespace online_client
