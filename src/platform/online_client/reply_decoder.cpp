/*
 * Turns the bytes of a server's answer into typed values or errors. The session, profile and
 * failure decoders parse the body with parse exceptions off and look members up through small
 * helpers that answer null for anything absent or of the wrong type, so malformed JSON ends in the
 * same error paths as a missing member. The value decoder checks the syntax alone and hands the
 * text on.
 */
#include "reply_decoder.h"

#include <nlohmann/json.hpp>

namespace online_client {
namespace {

using nlohmann::json;
using ludo::service::MakeError;

json Parse(std::string_view body) { return json::parse(body.begin(), body.end(), nullptr, false); }

// Answers a pointer into `object`, so the parsed reply must outlive it; callers copy what they
// keep. A member that holds JSON null still gives a pointer.
const json* Member(const json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

const std::string* StringMember(const json& object, const char* name) {
    const json* value = Member(object, name);
    return value && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

// 3600.0 and "3600" count as missing: they parse as a float and a string, not an integer.
std::optional<std::int64_t> IntegerMember(const json& object, const char* name) {
    const json* value = Member(object, name);
    if (!value) return std::nullopt;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
    }
    return std::nullopt;
}

Error Broken(const std::string& what) {
    return MakeError(ErrorCode::Unavailable, "the server's answer " + what);
}

Result<UserProfile> UserIn(const json& reply) {
    const json* user = Member(reply, "user");
    if (!user) return Broken("holds no user");
    const auto* id = StringMember(*user, "id");
    const auto* email = StringMember(*user, "email");
    const auto* name = StringMember(*user, "displayName");
    if (!id || id->empty()) return Broken("holds a user without an id");
    if (!email) return Broken("holds a user without an e-mail address");
    // The name may be left out and is then empty, but `"displayName": null` is present without
    // being a text, so it is refused.
    if (!name && Member(*user, "displayName")) return Broken("holds a display name that is not a text");
    return UserProfile{*id, name ? *name : std::string(), *email};
}

}  // namespace

Error DecodeFailure(int httpStatus, std::string_view body) {
    const json reply = Parse(body);
    const json* error = Member(reply, "error");
    const auto code = error ? IntegerMember(*error, "code") : std::nullopt;
    // A code outside what a service sends is another program's answer, not an error of ours.
    if (code && *code > 0 && *code < 1000) {
        // The message is optional: `{"error":{"code":37}}` gives code 37 with an empty text.
        const auto* message = StringMember(*error, "message");
        return Error{static_cast<ErrorCode>(*code), message ? *message : std::string()};
    }
    return MakeError(ErrorCode::Unavailable, "the server answered HTTP " + std::to_string(httpStatus) +
                                                 " without an error of the service");
}

Result<BackendSession> DecodeSession(std::string_view body) {
    const json reply = Parse(body);
    if (!reply.is_object()) return Broken("is not a session");
    auto user = UserIn(reply);
    if (!user) return user.error();
    const auto* idToken = StringMember(reply, "idToken");
    const auto* refreshToken = StringMember(reply, "refreshToken");
    if (!idToken || idToken->empty() || !refreshToken || refreshToken->empty())
        return Broken("lacks a token");
    const auto expiresIn = IntegerMember(reply, "expiresIn");
    // Both ends are allowed: 31622400 passes, 31622401 does not.
    if (!expiresIn || *expiresIn < 0 || *expiresIn > kMaxExpiresInSeconds) {
        return Broken("gives a token lifetime outside 0 to " + std::to_string(kMaxExpiresInSeconds) +
                      " seconds");
    }
    return BackendSession{std::move(user.value()), *idToken, *refreshToken, *expiresIn};
}

Result<UserProfile> DecodeProfile(std::string_view body) { return UserIn(Parse(body)); }

Result<std::string> DecodeValue(std::string_view body) {
    // Checks without building a tree; the text goes on byte for byte, so number spelling and
    // member order stay as sent.
    if (!json::accept(body.begin(), body.end())) return Broken("is not JSON");
    return std::string(body);
}

}  // namespace online_client
