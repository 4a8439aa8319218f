#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "online_client.h"

namespace online_client {

// What is remembered of a signed-in user between runs; never the password or an ID token.
struct RememberedSession {
    UserProfile user;
    std::string refreshToken;
    std::string service;  // the database URL it belongs to
};

struct SessionLoad {
    std::optional<RememberedSession> session;
    std::string problem;  // why an existing file was not usable; empty when fine or absent
};

// One file, readable by its owner only, replaced atomically (temporary file, fsync, rename),
// so a crash leaves the old or the new session, never a torn one.
class SessionFile {
public:
    SessionFile() = default;
    explicit SessionFile(std::filesystem::path file) : file_(std::move(file)) {}

    SessionLoad Load() const;
    // Empty on success, else what went wrong.
    std::string Save(const RememberedSession& session) const;
    std::string Clear() const;
    const std::filesystem::path& path() const { return file_; }

private:
    std::filesystem::path file_;
};

}  // namespace online_client
