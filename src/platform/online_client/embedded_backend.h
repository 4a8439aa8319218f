#pragma once

#include <filesystem>
#include <memory>

#include "server/core/clock.h"
#include "server/core/service.h"
#include "service_backend.h"

namespace online_client {

// The service core in-process over a SQLite file. The token signing key is drawn at random for
// each run: ID tokens live only in memory, refresh tokens are stored (hashed) and survive.
class EmbeddedBackend final : public ServiceBackend {
public:
    explicit EmbeddedBackend(std::filesystem::path databaseFile);

    Result<int> CheckAvailable() override;
    Result<BackendSession> SignUp(const std::string& email, const std::string& password) override;
    Result<BackendSession> SignIn(const std::string& email, const std::string& password) override;
    Result<BackendSession> Refresh(const std::string& refreshToken) override;
    Status SignOut(const std::string& refreshToken) override;
    Result<UserProfile> UpdateDisplayName(const std::string& idToken, const std::string& name) override;
    Status SetValue(const std::string& idToken, const PathSegments& path,
                    const std::string& jsonText) override;
    Result<std::string> GetValue(const std::string& idToken, const PathSegments& path) override;
    Result<std::string> OperatorGet(const PathSegments& path) override;

private:
    // Opened on first use, on the worker thread; an error when the file cannot be opened.
    Result<ludo::service::Service*> Core();

    std::filesystem::path databaseFile_;
    ludo::service::SystemClock clock_;
    std::unique_ptr<ludo::service::Service> service_;
};

}  // namespace online_client
