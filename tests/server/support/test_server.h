/*
 * Declares the in-process server that tests talk to, its default settings with fixed keys, and a
 * compact form of its answers. A test builds a TestServer, sends requests through Client and turns
 * each result into a Reply with ToReply.
 */
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "server/core/clock.h"
#include "server/http/http_server.h"
#include "server/core/service.h"

namespace ludo::testing {

inline const std::string kTestSigningKey = "test-signing-key-0123456789abcdef0123456789";
inline const std::string kTestOperatorKey = "test-operator-key-0123456789abcdef0123456789";

// An answer of the API as a test reads it; status -1 when none came.
struct Reply {
    int status = 0;
    nlohmann::json body;
    // Gives 0 when the body has no "error" member, which includes a body that is null or was not
    // valid JSON, or when the error carries no code.
    int code() const { return body.contains("error") ? body["error"].value("code", 0) : 0; }
};
inline Reply ToReply(const httplib::Result& r) {
    if (!r) return Reply{-1, nlohmann::json()};
    // The final false turns off parse exceptions, so a body that is not JSON becomes a discarded
    // value and the status is still kept.
    return Reply{r->status, nlohmann::json::parse(r->body, nullptr, false)};
}

service::ServiceSettings TestServiceSettings();
server::HttpSettings TestHttpSettings();

// The HTTP API served in-process on a free loopback port.
class TestServer {
public:
    TestServer(std::unique_ptr<service::Storage> storage, const service::Clock& clock,
               service::ServiceSettings settings = TestServiceSettings(),
               server::HttpSettings http = TestHttpSettings(), const std::string& host = "127.0.0.1");
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    httplib::Client Client() const;
    service::Service& service() { return *service_; }
    std::vector<std::string> LogLines();

private:
    std::unique_ptr<service::Service> service_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
    std::unique_ptr<server::HttpServer> server_;  // last: stopped before what it uses goes
    int port_ = 0;
};

}  // namespace ludo::testing
