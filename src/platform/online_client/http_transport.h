#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace online_client {

struct HttpReply {
    int status = 0;
    std::string body;
    std::optional<std::string> retryAfter;  // the Retry-After header, when the reply has one
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The online clients' one way to the server: a blocking request from the thread that owns the
// transport (a client's worker). A kept-alive socket on the desktop, the browser's fetch in a
// page; the clients above are the same for both.
class HttpTransport {
public:
    // `baseUrl` is "http://host:port"; a reply may take up to `readSeconds`.
    HttpTransport(const std::string& baseUrl, int readSeconds);
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // GET, PUT or POST (with a JSON body). No reply, with `error` saying why, when the server
    // could not be reached.
    std::optional<HttpReply> Send(const std::string& method, const std::string& path, const HttpHeaders& headers,
                                  const std::string& body, std::string& error);
    // From any thread: ends the request under way, if the transport can; the next one opens anew.
    void Cancel();
    // After Send answered nothing: false when the request surely never reached the server (no
    // connection could be made), true when it may have (the answer was lost, or cannot be told).
    bool LastRequestMayHaveArrived() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace online_client
