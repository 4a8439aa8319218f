#pragma once

#include <cstdint>
#include <string>

#include "error.h"
#include "online_client.h"

namespace ludo::online {

using service::Error;
using service::ErrorCode;
using service::Result;
using service::Status;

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
    virtual Result<int> checkAvailable() = 0;
    virtual Result<BackendSession> signUp(const std::string& email, const std::string& password) = 0;
    virtual Result<BackendSession> signIn(const std::string& email, const std::string& password) = 0;
    virtual Result<BackendSession> refresh(const std::string& refreshToken) = 0;
    virtual Status signOut(const std::string& refreshToken) = 0;
    virtual Result<UserProfile> updateDisplayName(const std::string& idToken, const std::string& name) = 0;
    virtual Status setValue(const std::string& idToken, const PathSegments& path,
                            const std::string& jsonText) = 0;
    virtual Result<std::string> getValue(const std::string& idToken, const PathSegments& path) = 0;
    virtual Result<std::string> operatorGet(const PathSegments& path) = 0;
    // From another thread, when the game quits: the call under way, and every later one, end
    // soon with a failure. A backend whose calls are all quick needs nothing.
    virtual void interrupt() {}
};

}  // namespace ludo::online
