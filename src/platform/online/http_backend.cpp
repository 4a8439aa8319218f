/*
 * Carries the account and data operations to the server as HTTP requests. An operation builds its
 * path, body and headers and hands them to Call, which sends, repeats while the server is busy,
 * and turns the outcome into a body or an Error; the functions of the reply decoder then read the
 * body. Calls block the calling thread. Interrupt is meant for another thread and sets
 * interrupted_, which nothing here clears, so later calls fail too.
 */
#include "http_backend.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "reply_decoder.h"

namespace ludo::online {
namespace {

using nlohmann::json;
using service::MakeError;

httplib::Headers Bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

// Segments are percent-encoded so that any byte reaches the server's own path rules intact.
std::string DataPath(const PathSegments& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "/v1/data";
    for (const auto& segment : path) {
        out += '/';
        // c is unsigned so that isalnum gets a value it accepts and c >> 4 stays an index from 0
        // to 15. The segment "a.b" becomes "/a%2Eb", and a slash inside a segment becomes %2F, so
        // it cannot start a new segment.
        for (unsigned char c : segment) {
            if (std::isalnum(c) || c == '-' || c == '_' || c == '~') {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
    }
    return out;
}

// Typed text is valid UTF-8 past the engine's boundary; anything else still leaves as U+FFFD.
std::string RequestBody(const json& request) {
    // With its default handler, dump would throw on invalid UTF-8.
    return request.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

// When no pause is given, waits go through systemPause_, which Interrupt can cut short. That
// default captures this, so the object must stay at its address.
HttpBackend::HttpBackend(const std::string& baseUrl, std::string operatorKey, Pause pause)
    : client_(std::make_unique<httplib::Client>(baseUrl)),
      operatorKey_(std::move(operatorKey)),
      pause_(pause ? std::move(pause) : [this](std::chrono::milliseconds d) { return systemPause_.Wait(d); }) {
    client_->set_connection_timeout(5, 0);
    client_->set_read_timeout(15, 0);
    client_->set_write_timeout(15, 0);
    client_->set_keep_alive(true);
    client_->set_tcp_nodelay(true);
}

// Gives the body for status 200 only. Any other status, 204 included, goes to DecodeFailure, and a
// missing reply becomes Unavailable. A method other than GET or PUT is sent as POST.
Result<std::string> HttpBackend::Call(const std::string& method, const std::string& path,
                                      const std::string& body, const httplib::Headers& headers) {
    if (interrupted_) return MakeError(ErrorCode::Unavailable, "the game is quitting");
    // interrupted_ is tested on both sides of the pause: before it to skip the wait, and after it
    // because Interrupt does not wake a pause supplied by the caller, which may still return true.
    httplib::Result reply = SendWhileBusy(
        [&] {
            return method == "GET"   ? client_->Get(path.c_str(), headers)
                   : method == "PUT" ? client_->Put(path.c_str(), headers, body, "application/json")
                                     : client_->Post(path.c_str(), headers, body, "application/json");
        },
        [this](std::chrono::milliseconds d) { return !interrupted_ && pause_(d) && !interrupted_; });
    if (!reply) {
        return MakeError(ErrorCode::Unavailable,
                         "the server cannot be reached (" + httplib::to_string(reply.error()) + ")");
    }
    if (reply->status == 200) return reply->body;
    return DecodeFailure(reply->status, reply->body);
}

// The flag goes up before the wait and the request are ended, so the retry loop finds it set when
// either returns and does not send again.
void HttpBackend::Interrupt() {
    interrupted_ = true;
    systemPause_.Interrupt();
    client_->stop();
}

Result<BackendSession> HttpBackend::Session(const std::string& path, const std::string& body) {
    auto reply = Call("POST", path, body, {});
    if (!reply) return reply.error();
    return DecodeSession(reply.value());
}

Result<int> HttpBackend::CheckAvailable() {
    constexpr auto kServerUnavailable = static_cast<ErrorCode>(1);
    auto reply = Call("GET", "/health", "", {});
    // Whatever code the failure had, it is reported as code 1 with its message kept.
    if (!reply) return MakeError(kServerUnavailable, reply.error().message);
    return 0;
}

Result<BackendSession> HttpBackend::SignUp(const std::string& email, const std::string& password) {
    return Session("/v1/accounts/signup", RequestBody(json{{"email", email}, {"password", password}}));
}

Result<BackendSession> HttpBackend::SignIn(const std::string& email, const std::string& password) {
    return Session("/v1/accounts/signin", RequestBody(json{{"email", email}, {"password", password}}));
}

Result<BackendSession> HttpBackend::Refresh(const std::string& refreshToken) {
    return Session("/v1/accounts/refresh", RequestBody(json{{"refreshToken", refreshToken}}));
}

Status HttpBackend::SignOut(const std::string& refreshToken) {
    auto reply = Call("POST", "/v1/accounts/signout", RequestBody(json{{"refreshToken", refreshToken}}), {});
    if (!reply) return reply.error();
    return service::Ok{};
}

Result<UserProfile> HttpBackend::UpdateDisplayName(const std::string& idToken, const std::string& name) {
    auto reply =
        Call("POST", "/v1/accounts/profile", RequestBody(json{{"displayName", name}}), Bearer(idToken));
    if (!reply) return reply.error();
    return DecodeProfile(reply.value());
}

Status HttpBackend::SetValue(const std::string& idToken, const PathSegments& path,
                             const std::string& jsonText) {
    auto reply = Call("PUT", DataPath(path), jsonText, Bearer(idToken));
    if (!reply) return reply.error();
    return service::Ok{};
}

Result<std::string> HttpBackend::GetValue(const std::string& idToken, const PathSegments& path) {
    auto reply = Call("GET", DataPath(path), "", Bearer(idToken));
    if (!reply) return reply.error();
    return DecodeValue(reply.value());
}

Result<std::string> HttpBackend::OperatorGet(const PathSegments& path) {
    // Without a key the call ends here and no request is sent. The key travels in its own header,
    // so no ID token is needed.
    if (operatorKey_.empty()) {
        return MakeError(ErrorCode::PermissionDenied, "no operator key is configured for this client");
    }
    auto reply = Call("GET", DataPath(path), "", {{"X-Operator-Key", operatorKey_}});
    if (!reply) return reply.error();
    return DecodeValue(reply.value());
}

}  // namespace ludo::online
