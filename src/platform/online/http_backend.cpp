#include "http_backend.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "reply_decoder.h"

namespace ludo::online {
namespace {

using nlohmann::json;
using service::MakeError;

httplib::Headers bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

// Segments are percent-encoded so that any byte reaches the server's own path rules intact.
std::string dataPath(const PathSegments& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "/v1/data";
    for (const auto& segment : path) {
        out += '/';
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
std::string requestBody(const json& request) {
    return request.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

HttpBackend::HttpBackend(const std::string& baseUrl, std::string operatorKey)
    : client_(std::make_unique<httplib::Client>(baseUrl)), operatorKey_(std::move(operatorKey)) {
    client_->set_connection_timeout(5, 0);
    client_->set_read_timeout(15, 0);
    client_->set_write_timeout(15, 0);
    client_->set_keep_alive(true);
    client_->set_tcp_nodelay(true);
}

Result<std::string> HttpBackend::call(const std::string& method, const std::string& path,
                                      const std::string& body, const httplib::Headers& headers) {
    if (interrupted_) return MakeError(ErrorCode::Unavailable, "the game is quitting");
    httplib::Result reply = method == "GET" ? client_->Get(path.c_str(), headers)
                            : method == "PUT"
                                ? client_->Put(path.c_str(), headers, body, "application/json")
                                : client_->Post(path.c_str(), headers, body, "application/json");
    if (!reply) {
        return MakeError(ErrorCode::Unavailable,
                         "the server cannot be reached (" + httplib::to_string(reply.error()) + ")");
    }
    if (reply->status == 200) return reply->body;
    return decodeFailure(reply->status, reply->body);
}

void HttpBackend::interrupt() {
    interrupted_ = true;
    client_->stop();
}

Result<BackendSession> HttpBackend::session(const std::string& path, const std::string& body) {
    auto reply = call("POST", path, body, {});
    if (!reply) return reply.error();
    return decodeSession(reply.Value());
}

Result<int> HttpBackend::checkAvailable() {
    constexpr auto kServerUnavailable = static_cast<ErrorCode>(1);
    auto reply = call("GET", "/health", "", {});
    if (!reply) return MakeError(kServerUnavailable, reply.error().message);
    return 0;
}

Result<BackendSession> HttpBackend::signUp(const std::string& email, const std::string& password) {
    return session("/v1/accounts/signup", requestBody(json{{"email", email}, {"password", password}}));
}

Result<BackendSession> HttpBackend::signIn(const std::string& email, const std::string& password) {
    return session("/v1/accounts/signin", requestBody(json{{"email", email}, {"password", password}}));
}

Result<BackendSession> HttpBackend::refresh(const std::string& refreshToken) {
    return session("/v1/accounts/refresh", requestBody(json{{"refreshToken", refreshToken}}));
}

Status HttpBackend::signOut(const std::string& refreshToken) {
    auto reply = call("POST", "/v1/accounts/signout", requestBody(json{{"refreshToken", refreshToken}}), {});
    if (!reply) return reply.error();
    return service::Ok{};
}

Result<UserProfile> HttpBackend::updateDisplayName(const std::string& idToken, const std::string& name) {
    auto reply =
        call("POST", "/v1/accounts/profile", requestBody(json{{"displayName", name}}), bearer(idToken));
    if (!reply) return reply.error();
    return decodeProfile(reply.Value());
}

Status HttpBackend::setValue(const std::string& idToken, const PathSegments& path,
                             const std::string& jsonText) {
    auto reply = call("PUT", dataPath(path), jsonText, bearer(idToken));
    if (!reply) return reply.error();
    return service::Ok{};
}

Result<std::string> HttpBackend::getValue(const std::string& idToken, const PathSegments& path) {
    auto reply = call("GET", dataPath(path), "", bearer(idToken));
    if (!reply) return reply.error();
    return decodeValue(reply.Value());
}

Result<std::string> HttpBackend::operatorGet(const PathSegments& path) {
    if (operatorKey_.empty()) {
        return MakeError(ErrorCode::PermissionDenied, "no operator key is configured for this client");
    }
    auto reply = call("GET", dataPath(path), "", {{"X-Operator-Key", operatorKey_}});
    if (!reply) return reply.error();
    return decodeValue(reply.Value());
}

}  // namespace ludo::online
