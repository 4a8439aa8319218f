/*
 * Turns the bodies of the server's answers into sessions, profiles, value texts and errors. Bad
 * JSON is reported without an exception, and the member helpers give a null pointer or nullopt for
 * a field that is absent or of the wrong type, so the decoders can test field by field. A success
 * answer that does not fit becomes an Unavailable error through broken.
 */
#include "reply_decoder.h"

#include <nlohmann/json.hpp>

namespace ludo::online {
namespace {

using nlohmann::json;
using service::MakeError;

// Bad JSON gives a discarded value, which is not an object, so member finds nothing in it.
json parse(std::string_view body) { return json::parse(body.begin(), body.end(), nullptr, false); }

// The pointer leads into object and is valid only while that lives. A member holding JSON null is
// still found, unlike an absent one.
const json* member(const json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

const std::string* stringMember(const json& object, const char* name) {
    const json* value = member(object, name);
    return value && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

// The text "3600" and the floating-point number 3600.0 both give nullopt.
std::optional<std::int64_t> integerMember(const json& object, const char* name) {
    const json* value = member(object, name);
    if (!value) return std::nullopt;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
    }
    return std::nullopt;
}

Error broken(const std::string& what) {
    return MakeError(ErrorCode::Unavailable, "the server's answer " + what);
}

Result<UserProfile> userIn(const json& reply) {
    const json* user = member(reply, "user");
    if (!user) return broken("holds no user");
    const auto* id = stringMember(*user, "id");
    const auto* email = stringMember(*user, "email");
    const auto* name = stringMember(*user, "displayName");
    if (!id || id->empty()) return broken("holds a user without an id");
    if (!email) return broken("holds a user without an e-mail address");
    // An absent name becomes an empty one, but a name of another type, null included, is refused.
    if (!name && member(*user, "displayName")) return broken("holds a display name that is not a text");
    return UserProfile{*id, name ? *name : std::string(), *email};
}

}  // namespace

// An error code of 7 is passed on with its message, while an HTML page sent with HTTP 502 gives
// Unavailable and a text naming 502.
Error decodeFailure(int httpStatus, std::string_view body) {
    const json reply = parse(body);
    const json* error = member(reply, "error");
    const auto code = error ? integerMember(*error, "code") : std::nullopt;
    // A code outside what a service sends is another program's answer, not an error of ours.
    if (code && *code > 0 && *code < 1000) {
        const auto* message = stringMember(*error, "message");
        return Error{static_cast<ErrorCode>(*code), message ? *message : std::string()};
    }
    return MakeError(ErrorCode::Unavailable, "the server answered HTTP " + std::to_string(httpStatus) +
                                                 " without an error of the service");
}

Result<BackendSession> decodeSession(std::string_view body) {
    const json reply = parse(body);
    if (!reply.is_object()) return broken("is not a session");
    auto user = userIn(reply);
    if (!user) return user.error();
    const auto* idToken = stringMember(reply, "idToken");
    const auto* refreshToken = stringMember(reply, "refreshToken");
    if (!idToken || idToken->empty() || !refreshToken || refreshToken->empty())
        return broken("lacks a token");
    const auto expiresIn = integerMember(reply, "expiresIn");
    // Zero is accepted: ClientSession::adopt then sets a deadline that has already come, and the
    // next use renews the token.
    if (!expiresIn || *expiresIn < 0 || *expiresIn > kMaxExpiresInSeconds) {
        return broken("gives a token lifetime outside 0 to " + std::to_string(kMaxExpiresInSeconds) +
                      " seconds");
    }
    return BackendSession{std::move(user.Value()), *idToken, *refreshToken, *expiresIn};
}

Result<UserProfile> decodeProfile(std::string_view body) { return userIn(parse(body)); }

Result<std::string> decodeValue(std::string_view body) {
    // The body is only checked and then returned as received, so key order and the spelling of
    // numbers stay unchanged.
    if (!json::accept(body.begin(), body.end())) return broken("is not JSON");
    return std::string(body);
}

}  // namespace ludo::online
