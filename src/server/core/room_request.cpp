/*
 * Checks shared by the room requests: that the body is a JSON object within its size, that an
 * optional number is whole, and that the caller is a player.
 */
#include "room_request.h"

namespace ludo::service {

using nlohmann::json;

Result<json> RoomRequestBody(std::string_view body, std::size_t maxBytes) {
    if (body.size() > maxBytes)
        return MakeError(ErrorCode::TooLarge, "a room request is at most " + std::to_string(maxBytes) + " bytes");
    // A blank body stands for no fields, so a request whose fields are all optional may omit it.
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return json::object();
    auto parsed = json::parse(body, nullptr, false);
    if (parsed.is_discarded()) return MakeError(ErrorCode::MalformedJson, "the request body is not valid JSON");
    if (!parsed.is_object()) return MakeError(ErrorCode::MalformedJson, "the request body must be a JSON object");
    return parsed;
}

Result<std::optional<std::int64_t>> OptionalInteger(const json& body, const char* name) {
    auto it = body.find(name);
    // Null counts as absent, while 2.0 is refused, since it parses as a floating-point number.
    if (it == body.end() || it->is_null()) return std::optional<std::int64_t>();
    if (!it->is_number_integer())
        return MakeError(ErrorCode::InvalidArgument, std::string("\"") + name + "\" must be a whole number");
    return std::optional<std::int64_t>(it->get<std::int64_t>());
}

Result<std::string> RoomPlayerOf(const Principal& who) {
    if (who.isOperator() || who.userId.empty())
        return MakeError(ErrorCode::PermissionDenied, "rooms are for signed-in players");
    return who.userId;
}

}  // namespace ludo::service
