#include "test_server.hpp"

#include <chrono>
#include <stdexcept>

namespace ludo::testing {

service::ServiceSettings testServiceSettings() {
  service::ServiceSettings settings;
  settings.tokenSigningKey = kTestSigningKey;
  settings.operatorKey = kTestOperatorKey;
  return settings;
}

TestServer::TestServer(std::unique_ptr<service::Storage> storage, const service::Clock& clock,
                       service::ServiceSettings settings, server::HttpSettings http)
    : service_(std::make_unique<service::Service>(std::move(storage), clock, std::move(settings))) {
  http.threads = 4;
  server::configureServer(server_, *service_, http, [this](const std::string& line) {
    std::lock_guard lock(logMutex_);
    log_.push_back(line);
  });
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() does nothing until the server runs, so a test that stops it at once would hang.
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestServer::~TestServer() {
  server_.stop();
  thread_.join();
}

httplib::Client TestServer::client() const {
  httplib::Client client("127.0.0.1", port_);
  client.set_read_timeout(30, 0);
  return client;
}

std::vector<std::string> TestServer::logLines() {
  std::lock_guard lock(logMutex_);
  return log_;
}

}  // namespace ludo::testing
