#pragma once

#include <filesystem>
#include <memory>

#include "clock.h"
#include "service.h"
#include "service_backend.h"

namespace ludo::online {

// The service core in-process over a SQLite file. The token signing key is drawn at random for
// each run: ID tokens live only in memory, refresh tokens are stored (hashed) and survive.
class EmbeddedBackend final : public ServiceBackend {
public:
    explicit EmbeddedBackend(std::filesystem::path databaseFile);

    Result<int> checkAvailable() override;
    Result<BackendSession> signUp(const std::string& email, const std::string& password) override;
    Result<BackendSession> signIn(const std::string& email, const std::string& password) override;
    Result<BackendSession> refresh(const std::string& refreshToken) override;
    Status signOut(const std::string& refreshToken) override;
    Result<UserProfile> updateDisplayName(const std::string& idToken, const std::string& name) override;
    Status setValue(const std::string& idToken, const PathSegments& path,
                    const std::string& jsonText) override;
    Result<std::string> getValue(const std::string& idToken, const PathSegments& path) override;
    Result<std::string> operatorGet(const PathSegments& path) override;

private:
    // Opened on first use, on the worker thread; an error when the file cannot be opened.
    Result<service::Service*> core();

    std::filesystem::path databaseFile_;
    service::SystemClock clock_;
    std::unique_ptr<service::Service> service_;
};

}  // namespace ludo::online
