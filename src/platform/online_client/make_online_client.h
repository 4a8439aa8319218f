#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "online_client.h"

namespace online_client {

struct ClientSettings {
    // "embedded" (the service runs in-process on SQLite in dataDirectory) or "http://host:port".
    std::string databaseUrl = "embedded";
    // The user's data directory: the remembered session and, embedded, the database live here.
    std::filesystem::path dataDirectory;
    Dispatcher dispatch;      // required: the main thread's Post
    LogCallback log;          // optional
    std::string operatorKey;  // http only: enables operatorRead against a server that has one
};

// Where the client remembers the signed-in session.
std::filesystem::path SessionFileIn(const std::filesystem::path& dataDirectory);

// Throws std::invalid_argument for a database URL that is neither "embedded" nor http(s)://.
std::unique_ptr<OnlineClient> MakeOnlineClient(const ClientSettings& settings);

}  // namespace online_client
