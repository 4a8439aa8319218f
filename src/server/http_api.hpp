#pragma once

#include <cstddef>
#include <ctime>

#include <httplib.h>

#include "request_log.hpp"
#include "service.hpp"

namespace ludo::server {

struct HttpSettings {
  std::size_t maxBodyBytes = 256 * 1024;
  std::time_t readTimeoutSeconds = 10;
  std::time_t writeTimeoutSeconds = 10;
  std::time_t keepAliveSeconds = 5;
  std::size_t threads = 8;
};

// Installs the API's routes, limits, thread pool and request log on `server`.
// `service` must outlive the server.
void configureServer(httplib::Server& server, service::Service& service, const HttpSettings& settings,
                     LogSink log);

}  // namespace ludo::server
