/*
 * Declares a server for the HTTP API that lives in the test process, with its own thread, service
 * and log, reached through its port.
 */
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "clock.hpp"
#include "http_api.hpp"
#include "service.hpp"

namespace ludo::testing {

inline const std::string kTestSigningKey = "test-signing-key-0123456789abcdef0123456789";
inline const std::string kTestOperatorKey = "test-operator-key-0123456789abcdef0123456789";

service::ServiceSettings testServiceSettings();

// The HTTP API served in-process on a free loopback port.
class TestServer {
 public:
  TestServer(std::unique_ptr<service::Storage> storage, const service::Clock& clock,
             service::ServiceSettings settings = testServiceSettings(), server::HttpSettings http = {});
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  httplib::Client client() const;
  service::Service& service() { return *service_; }
  std::vector<std::string> logLines();

 private:
  std::unique_ptr<service::Service> service_;
  httplib::Server server_;
  // Destroying a std::thread that is still joinable terminates the process, so the destructor must
  // join it before the members go.
  std::thread thread_;
  int port_ = 0;
  std::mutex logMutex_;
  // Members go in reverse order, so this list and its mutex are destroyed before the thread and
  // server; logging must have ended by then.
  std::vector<std::string> log_;
};

}  // namespace ludo::testing
