/*
 * Runs the service and its HTTP server inside the test process and collects the server's log lines
 * in memory. The constructor builds the service first, then the server that refers to it, and only
 * then listens and starts.
 */
#include "test_server.h"

namespace ludo::testing {

service::ServiceSettings TestServiceSettings() {
    service::ServiceSettings settings;
    settings.tokenSigningKey = kTestSigningKey;
    settings.operatorKey = kTestOperatorKey;
    return settings;
}

server::HttpSettings TestHttpSettings() {
    server::HttpSettings http;
    http.storageThreads = 4;
    http.hashThreads = 4;
    http.hashQueueBytes = 1 << 20;
    return http;
}

TestServer::TestServer(std::unique_ptr<service::Storage> storage, const service::Clock& clock,
                       service::ServiceSettings settings, server::HttpSettings http, const std::string& host)
    : service_(std::make_unique<service::Service>(std::move(storage), clock, std::move(settings))) {
    // The callback and LogLines share logMutex_, so a test can read the log while the server is
    // still adding to it.
    server_ = std::make_unique<server::HttpServer>(*service_, http, [this](const std::string& line) {
        std::lock_guard lock(logMutex_);
        log_.push_back(line);
    });
    // Port 0 lets the system pick a free port, and Listen returns the one chosen.
    port_ = server_->Listen(host, 0);
    server_->Start();
}

TestServer::~TestServer() { server_.reset(); }

httplib::Client TestServer::Client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(30, 0);
    return client;
}

std::vector<std::string> TestServer::LogLines() {
    std::lock_guard lock(logMutex_);
    return log_;
}

}  // namespace ludo::testing
