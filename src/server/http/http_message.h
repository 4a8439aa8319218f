#pragma once

#include <chrono>
#include <cstdint>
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
    // When the request was read, on the wall clock (milliseconds since the epoch); 0 when unknown.
    // Tree writes of overlapping paths are ordered by it.
    std::int64_t arrivedMillis = 0;
};

}  // namespace ludo::server
