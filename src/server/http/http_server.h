#pragma once

#include <memory>
#include <string>

#include "http_settings.h"
#include "request_log.h"
#include "server/core/service.h"

namespace ludo::server {

// The API served over HTTP/1.1 on an event-driven core: a few threads wait on every socket at
// once, so an idle or slow connection holds no thread; each request is bounded in size and in
// time; the work itself runs on bounded pools (one for password hashing, one for storage).
// `service` must outlive the server.
class HttpServer {
public:
    HttpServer(service::Service& service, const HttpSettings& settings, LogSink log);
    ~HttpServer();  // stops and joins
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens; the port actually bound (port 0 takes any free one). Throws when it cannot.
    int Listen(const std::string& host, int port);
    // Serves until Stop() has finished the requests under way. Blocks.
    void Run();
    // Serves from threads of its own; the destructor (or Stop()) ends them.
    void Start();
    // Safe from any thread: stops accepting, closes idle connections, finishes requests under way.
    void Stop();

    struct Core;  // the sessions' shared state, opaque outside the server

private:
    std::unique_ptr<Core> core_;
};

}  // namespace ludo::server
