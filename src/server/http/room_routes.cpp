/*
 * Splits paths under /v1/rooms into segments and turns a request into either a wait for events or
 * a call on the room service. IsRoomPath has to hold before RouteRoom is called. EventsWaitOf has
 * to be asked first, since RouteRoom knows no events route and would answer NotFound. Nothing is
 * kept between calls.
 */
#include "room_routes.h"

#include <charconv>
#include <vector>

namespace ludo::server {
namespace {

using service::ErrorCode;
using service::MakeError;
using service::Result;

constexpr std::string_view kRooms = "/v1/rooms";

// The segments after /v1/rooms.
std::vector<std::string_view> RoomSegments(std::string_view path) {
    std::vector<std::string_view> out;
    // The path must already have passed IsRoomPath, since remove_prefix on anything shorter than
    // the prefix is undefined. Empty segments are dropped, so /v1/rooms//ABC123/join/ gives ABC123
    // and join. The views point into the caller's path.
    path.remove_prefix(kRooms.size());
    while (!path.empty()) {
        if (path.front() == '/') {
            path.remove_prefix(1);
            continue;
        }
        const auto end = path.find('/');
        out.push_back(path.substr(0, end));
        path.remove_prefix(end == std::string_view::npos ? path.size() : end);
    }
    return out;
}

// The first pair with a matching name decides, and later duplicates are not read. Names and values
// are compared as sent, without percent-decoding. In after=7&wait=20, a search for wait skips the
// first pair and parses 20; a missing name gives the fallback, unchecked.
Result<std::int64_t> QueryNumber(std::string_view query, std::string_view name, std::int64_t fallback) {
    while (!query.empty()) {
        const auto end = query.find('&');
        const auto pair = query.substr(0, end);
        query.remove_prefix(end == std::string_view::npos ? query.size() : end + 1);
        const auto eq = pair.find('=');
        if (pair.substr(0, eq) != name) continue;
        const auto text = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
        std::int64_t value = 0;
        auto [last, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text has to be consumed, so 5x fails, as does an empty value or a name without
        // '='.
        if (ec != std::errc{} || last != text.data() + text.size() || value < 0)
            return MakeError(ErrorCode::InvalidArgument,
                             std::string(1, '"').append(name).append("\" must be a whole number, 0 or more"));
        return value;
    }
    return fallback;
}

}  // namespace

bool IsRoomPath(std::string_view path) {
    // The next character is checked so that /v1/roomservice does not count as a room path.
    return path.starts_with(kRooms) && (path.size() == kRooms.size() || path[kRooms.size()] == '/');
}

bool CreatesRoom(http::verb method, std::string_view path) {
    return method == http::verb::post && IsRoomPath(path) && RoomSegments(path).empty();
}

Result<std::optional<EventsWait>> EventsWaitOf(http::verb method, std::string_view path, std::string_view target,
                                               std::int64_t defaultWait) {
    if (method != http::verb::get || !IsRoomPath(path)) return std::optional<EventsWait>();
    const auto segments = RoomSegments(path);
    // Another route is a success holding an empty optional; errors are kept for a bad after or
    // wait.
    if (segments.size() != 2 || segments[1] != "events") return std::optional<EventsWait>();
    const auto q = target.find('?');
    const auto query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
    auto after = QueryNumber(query, "after", 0);
    if (!after) return after.error();
    auto wait = QueryNumber(query, "wait", defaultWait);
    if (!wait) return wait.error();
    return std::optional<EventsWait>(EventsWait{std::string(segments[0]), *after, *wait});
}

Result<nlohmann::json> RouteRoom(service::RoomService& rooms, const service::Principal& who, http::verb method,
                                 std::string_view path, const std::string& body) {
    const auto s = RoomSegments(path);
    const bool post = method == http::verb::post;
    if (s.empty() && post) return rooms.Create(who, body);
    // "quick" is no room code (codes have six characters).
    if (s.size() == 1 && s[0] == "quick") {
        if (post) return rooms.QuickJoin(who, body);
        if (method == http::verb::get) return rooms.QuickState(who);
        if (method == http::verb::delete_) return rooms.QuickLeave(who);
    }
    // GET on quick has returned by now, so s[0] is taken as a room code from here on.
    if (s.size() == 1 && method == http::verb::get) return rooms.Get(who, s[0]);
    if (s.size() == 2 && post && s[1] == "join") return rooms.Join(who, s[0]);
    if (s.size() == 2 && post && s[1] == "start") return rooms.Start(who, s[0]);
    if (s.size() == 2 && post && s[1] == "intents") return rooms.Act(who, s[0], body);
    return MakeError(ErrorCode::NotFound, "no such endpoint");
}

}  // namespace ludo::server
