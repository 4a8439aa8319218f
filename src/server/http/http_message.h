#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <boost/beast/http.hpp>

namespace ludo::server {

namespace http = boost::beast::http;
using HttpRequest = http::request<http::string_body>;
using HttpResponse = http::response<http::string_body>;

// What the edge knows about a request beyond its bytes.
struct RequestContext {
    std::string clientAddress;
    std::string requestId;
    // Past it the storage is asked nothing more for the request; a write still queued is dropped.
    std::optional<std::chrono::steady_clock::time_point> deadline = {};
};

}  // namespace ludo::server
