#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "busy_retry.h"
#include "http_transport.h"
#include "service_backend.h"

namespace online_client {

// Talks to ludo-server. Used from one thread only (the client's worker).
class HttpBackend final : public ServiceBackend {
public:
    // `baseUrl` is "http://host:port"; `operatorKey` may be empty (no operator reads). A busy
    // server's refusals are sent again after `pause` (by default on the system clock, cut short
    // by Interrupt).
    HttpBackend(const std::string& baseUrl, std::string operatorKey, Pause pause = {});

    Result<int> CheckAvailable() override;
    Result<BackendSession> SignUp(const std::string& email, const std::string& password) override;
    Result<BackendSession> SignIn(const std::string& email, const std::string& password) override;
    Result<BackendSession> Refresh(const std::string& refreshToken) override;
    Status SignOut(const std::string& refreshToken) override;
    Result<UserProfile> UpdateDisplayName(const std::string& idToken, const std::string& name) override;
    Status SetValue(const std::string& idToken, const PathSegments& path,
                    const std::string& jsonText) override;
    Result<std::string> GetValue(const std::string& idToken, const PathSegments& path) override;
    Status SubmitValue(const std::string& idToken, const PathSegments& path, const std::string& jsonText,
                       const std::string& submitId) override;
    Result<std::string> OpenAdSession(const std::string& idToken, const std::string& placement) override;
    Status FinishAdSession(const std::string& idToken, const std::string& sessionId) override;
    Result<std::string> OperatorGet(const PathSegments& path) override;
    void Interrupt() override;

private:
    // `repeatable`: the request is safe to send again when its outcome is unknown.
    Result<std::string> Call(const std::string& method, const std::string& path, const std::string& body,
                             const HttpHeaders& headers, bool repeatable = false);
    Result<BackendSession> Session(const std::string& path, const std::string& body, const HttpHeaders& headers = {},
                                   bool repeatable = false);

    std::unique_ptr<HttpTransport> transport_;
    std::string operatorKey_;
    std::atomic<bool> interrupted_{false};
    InterruptiblePause systemPause_;
    Pause pause_;
};

}  // namespace online_client
