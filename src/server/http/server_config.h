#pragma once

#include <functional>
#include <string>

#include "server/core/error.h"
#include "http_settings.h"
#include "server/core/postgres_settings.h"
#include "server/core/service_settings.h"

namespace ludo::server {

struct ServerConfig {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string storage = "ludo-server.db";
    service::ServiceSettings service;
    HttpSettings http;
    service::PostgresSettings postgres;
    bool showHelp = false;
};

using EnvLookup = std::function<const char*(const char*)>;

// Flags override the environment. Secrets come only from the environment or files, never
// from flags, which any local user can read in the process list.
service::Result<ServerConfig> LoadServerConfig(int argc, const char* const* argv, const EnvLookup& env);

std::string ServerUsage();

}  // namespace ludo::server
