#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "http_message.h"
#include "server/core/principal.h"
#include "server/core/room_service.h"

namespace ludo::server {

bool IsRoomPath(std::string_view path);
// The creation of a room, answered 201.
bool CreatesRoom(http::verb method, std::string_view path);

// A wait for a room's events: GET /v1/rooms/{code}/events?after=N&wait=S.
struct EventsWait {
    std::string code;
    std::int64_t after = 0;
    std::int64_t waitSeconds = 0;
};
// The wait the request asks for; none when it is another route.
service::Result<std::optional<EventsWait>> EventsWaitOf(http::verb method, std::string_view path,
                                                        std::string_view target, std::int64_t defaultWait);

// Every other room route.
service::Result<nlohmann::json> RouteRoom(service::RoomService& rooms, const service::Principal& who,
                                          http::verb method, std::string_view path, const std::string& body);

}  // namespace ludo::server
