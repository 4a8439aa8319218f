/*
 * Turns each backend operation into one HTTP request and its reply into a result. Call() is the
 * common path: it sends through the transport, lets SendWhileBusy decide on further tries, and
 * gives back the body or a decoded error; Session() adds the decoding of a sign-in answer. An
 * operation marked repeatable carries a key or submit id that stays the same across its tries.
 * Interrupt() is meant for another thread and ends the backend for good, as interrupted_ is never
 * cleared.
 */
#include "http_backend.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "server/core/crypto.h"
#include "reply_decoder.h"

namespace online_client {
namespace {

using nlohmann::json;
using ludo::service::MakeError;

HttpHeaders Bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

// A fresh key for one operation, kept across its tries: the server answers a repeat as the first.
HttpHeaders WithRequestKey(HttpHeaders headers) {
    headers.emplace_back("Idempotency-Key", ludo::service::RandomHex(16));
    return headers;
}

// Segments are percent-encoded so that any byte reaches the server's own path rules intact.
std::string DataPath(const PathSegments& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "/v1/data";
    for (const auto& segment : path) {
        out += '/';
        // The unsigned type matters: a negative char would be out of range for isalnum and would
        // give a negative index into `hex`. A slash inside a segment is 47, so 47 >> 4 is 2 and 47
        // & 15 is 15, giving %2F, and it does not split the segment in two.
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
    // With its default handler dump() throws on invalid UTF-8, and that exception would escape
    // from methods that report errors as results.
    return request.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

// The default pause captures `this` and waits on systemPause_, so it is valid only while this
// object stays in place. The 15 is the transport's read limit in seconds.
HttpBackend::HttpBackend(const std::string& baseUrl, std::string operatorKey, Pause pause)
    : transport_(std::make_unique<HttpTransport>(baseUrl, 15)),
      operatorKey_(std::move(operatorKey)),
      pause_(pause ? std::move(pause) : [this](std::chrono::milliseconds d) { return systemPause_.Wait(d); }) {}

Result<std::string> HttpBackend::Call(const std::string& method, const std::string& path,
                                      const std::string& body, const HttpHeaders& headers, bool repeatable) {
    // After Interrupt() no new request starts, so operations still queued on the worker fail
    // quickly instead of each waiting for the network.
    if (interrupted_) return MakeError(ErrorCode::Unavailable, "the game is quitting");
    std::string error;
    // The pause checks interrupted_ on both sides of the wait: before, to skip a useless wait, and
    // after, because a pause given by the caller may run its full length despite Interrupt(). The
    // last argument tells whether an unanswered request may have reached the server, which matters
    // for one that is not repeatable.
    const auto reply = SendWhileBusy(
        [&] { return transport_->Send(method, path, headers, body, error); },
        [this](std::chrono::milliseconds d) { return !interrupted_ && pause_(d) && !interrupted_; }, repeatable,
        [this] { return transport_->LastRequestMayHaveArrived(); });
    if (!reply) return MakeError(ErrorCode::Unavailable, "the server cannot be reached (" + error + ")");
    // Only 200 counts as success; any other status, even another 2xx, goes to DecodeFailure.
    if (reply->status == 200) return reply->body;
    return DecodeFailure(reply->status, reply->body);
}

void HttpBackend::Interrupt() {
    // The flag goes first: a worker woken from its pause or its request by the next two calls must
    // already see it, or it could begin another try.
    interrupted_ = true;
    systemPause_.Interrupt();
    transport_->Cancel();
}

Result<BackendSession> HttpBackend::Session(const std::string& path, const std::string& body,
                                            const HttpHeaders& headers, bool repeatable) {
    auto reply = Call("POST", path, body, headers, repeatable);
    if (!reply) return reply.error();
    return DecodeSession(reply.value());
}

Result<int> HttpBackend::CheckAvailable() {
    // Replaces the code of any failure, from no connection to a refusal by the server, and keeps
    // the message.
    constexpr auto kServerUnavailable = static_cast<ErrorCode>(1);
    auto reply = Call("GET", "/health", "", {});
    if (!reply) return MakeError(kServerUnavailable, reply.error().message);
    return 0;
}

// Repeatable thanks to the request key: if the first answer is lost, the next try does not count
// as a second sign-up.
Result<BackendSession> HttpBackend::SignUp(const std::string& email, const std::string& password) {
    return Session("/v1/accounts/signup", RequestBody(json{{"email", email}, {"password", password}}),
                   WithRequestKey({}), true);
}

Result<BackendSession> HttpBackend::SignIn(const std::string& email, const std::string& password) {
    return Session("/v1/accounts/signin", RequestBody(json{{"email", email}, {"password", password}}));
}

// Sent without a key and not repeatable, like SignIn, so an unknown outcome is not marked as fit
// for another try.
Result<BackendSession> HttpBackend::Refresh(const std::string& refreshToken) {
    return Session("/v1/accounts/refresh", RequestBody(json{{"refreshToken", refreshToken}}));
}

Status HttpBackend::SignOut(const std::string& refreshToken) {
    auto reply = Call("POST", "/v1/accounts/signout", RequestBody(json{{"refreshToken", refreshToken}}), {});
    if (!reply) return reply.error();
    return ludo::service::Ok{};
}

Result<UserProfile> HttpBackend::UpdateDisplayName(const std::string& idToken, const std::string& name) {
    auto reply =
        Call("POST", "/v1/accounts/profile", RequestBody(json{{"displayName", name}}), Bearer(idToken));
    if (!reply) return reply.error();
    return DecodeProfile(reply.value());
}

Status HttpBackend::SetValue(const std::string& idToken, const PathSegments& path,
                             const std::string& jsonText) {
    // The key is drawn once for this call, so its tries share it, while a second SetValue with the
    // same text gets a new one. `jsonText` goes out as it stands, without RequestBody().
    auto reply = Call("PUT", DataPath(path), jsonText, WithRequestKey(Bearer(idToken)), true);
    if (!reply) return reply.error();
    return ludo::service::Ok{};
}

Status HttpBackend::SubmitValue(const std::string& idToken, const PathSegments& path, const std::string& jsonText,
                                const std::string& submitId) {
    auto headers = Bearer(idToken);
    // The id comes from the caller, so it can stay the same across separate calls as well as
    // across the tries of one. A key from WithRequestKey() would differ on each call.
    headers.emplace_back("X-Submit-Id", submitId);
    auto reply = Call("PUT", DataPath(path), jsonText, headers, true);
    if (!reply) return reply.error();
    return ludo::service::Ok{};
}

Result<std::string> HttpBackend::OpenAdSession(const std::string& idToken, const std::string& placement) {
    auto reply = Call("POST", "/v1/ads/sessions", RequestBody(json{{"placement", placement}}), Bearer(idToken));
    if (!reply) return reply.error();
    const auto answer = json::parse(reply.value(), nullptr, false);
    // A parse without exceptions yields a discarded value, which is not an object, so bad JSON
    // ends here too. The order matters: operator[] on a const object needs the key to exist.
    if (!answer.is_object() || !answer.contains("session") || !answer["session"].is_string())
        return MakeError(ErrorCode::MalformedJson, "the service's answer names no ad session");
    return answer["session"].get<std::string>();
}

Status HttpBackend::FinishAdSession(const std::string& idToken, const std::string& sessionId) {
    auto reply = Call("POST", "/v1/ads/sessions/" + sessionId + "/finish", "{}", Bearer(idToken));
    if (!reply) return reply.error();
    return ludo::service::Ok{};
}

Result<std::string> HttpBackend::GetValue(const std::string& idToken, const PathSegments& path) {
    auto reply = Call("GET", DataPath(path), "", Bearer(idToken));
    if (!reply) return reply.error();
    return DecodeValue(reply.value());
}

Result<std::string> HttpBackend::OperatorGet(const PathSegments& path) {
    // Refused here without a request, since an empty key could only be sent as an empty header.
    if (operatorKey_.empty()) {
        return MakeError(ErrorCode::PermissionDenied, "no operator key is configured for this client");
    }
    auto reply = Call("GET", DataPath(path), "", {{"X-Operator-Key", operatorKey_}});
    if (!reply) return reply.error();
    return DecodeValue(reply.value());
}

}  // namespace online_client
