#pragma once

#include <cstdint>
#include <string>

#include "server/core/error.h"
#include "online_client.h"

namespace online_client {

using ludo::service::Error;
using ludo::service::ErrorCode;
using ludo::service::Result;
using ludo::service::Status;

struct BackendSession {
    UserProfile user;
    std::string idToken;
    std::string refreshToken;
    std::int64_t expiresInSeconds = 0;
};

// The service as the client's worker thread talks to it, synchronously: in-process or over HTTP.
class ServiceBackend {
public:
    virtual ~ServiceBackend() = default;
    // 0 = available; otherwise the kind of unavailability (1 to 7) as the error's code, and why.
    virtual Result<int> CheckAvailable() = 0;
    virtual Result<BackendSession> SignUp(const std::string& email, const std::string& password) = 0;
    virtual Result<BackendSession> SignIn(const std::string& email, const std::string& password) = 0;
    virtual Result<BackendSession> Refresh(const std::string& refreshToken) = 0;
    virtual Status SignOut(const std::string& refreshToken) = 0;
    virtual Result<UserProfile> UpdateDisplayName(const std::string& idToken, const std::string& name) = 0;
    virtual Status SetValue(const std::string& idToken, const PathSegments& path,
                            const std::string& jsonText) = 0;
    virtual Result<std::string> GetValue(const std::string& idToken, const PathSegments& path) = 0;
    virtual Result<std::string> OperatorGet(const PathSegments& path) = 0;
    // Where the service keeps a coin ledger: a write that names its submit, and the sessions of
    // rewarded videos. Elsewhere the submit is a plain write and no session is kept (empty id).
    virtual Status SubmitValue(const std::string& idToken, const PathSegments& path, const std::string& jsonText,
                               const std::string& /*submitId*/) {
        return SetValue(idToken, path, jsonText);
    }
    virtual Result<std::string> OpenAdSession(const std::string& /*idToken*/, const std::string& /*placement*/) {
        return std::string();
    }
    virtual Status FinishAdSession(const std::string& /*idToken*/, const std::string& /*sessionId*/) {
        return ludo::service::Ok{};
    }
    // From another thread, when the game quits: the call under way, and every later one, end
    // soon with a failure. A backend whose calls are all quick needs nothing.
    virtual void Interrupt() {}
};

}  // namespace online_client
