/*
 * Sends blocking requests over a kept-alive socket with httplib. Send() picks the call by method,
 * and any HTTP status, a 503 included, is a reply; only a failure with no response returns
 * nothing. Such a failure also records whether the request may have arrived, for
 * LastRequestMayHaveArrived() to report afterwards.
 */
#include <httplib.h>

#include "http_transport.h"

namespace online_client {

struct HttpTransport::Impl {
    httplib::Client client;
    bool mayHaveArrived = false;
    explicit Impl(const std::string& baseUrl) : client(baseUrl) {}
};

HttpTransport::HttpTransport(const std::string& baseUrl, int readSeconds)
    : impl_(std::make_unique<Impl>(baseUrl)) {
    auto& c = impl_->client;
    // Connecting has its own short limit of 5 seconds, so an absent server is noticed sooner than
    // a slow answer.
    c.set_connection_timeout(5, 0);
    c.set_read_timeout(readSeconds, 0);
    c.set_write_timeout(15, 0);
    c.set_keep_alive(true);
    c.set_tcp_nodelay(true);
}

HttpTransport::~HttpTransport() = default;

std::optional<HttpReply> HttpTransport::Send(const std::string& method, const std::string& path,
                                             const HttpHeaders& headers, const std::string& body,
                                             std::string& error) {
    const httplib::Headers sent(headers.begin(), headers.end());
    auto& c = impl_->client;
    // GET and DELETE send no body, and a method not named here goes out as POST.
    httplib::Result reply = method == "GET"   ? c.Get(path.c_str(), sent)
                            : method == "PUT"    ? c.Put(path.c_str(), sent, body, "application/json")
                            : method == "DELETE" ? c.Delete(path.c_str(), sent)
                                                 : c.Post(path.c_str(), sent, body, "application/json");
    if (!reply) {
        // Without a connection nothing was sent. Other errors, such as a read timeout, can come
        // after the server got the request, so they count as possibly arrived. A success leaves
        // the old value, so it has meaning only after a failed Send().
        impl_->mayHaveArrived =
            reply.error() != httplib::Error::Connection && reply.error() != httplib::Error::ConnectionTimeout;
        error = httplib::to_string(reply.error());
        return std::nullopt;
    }
    HttpReply got{reply->status, reply->body, std::nullopt};
    if (reply->has_header("Retry-After")) got.retryAfter = reply->get_header_value("Retry-After");
    return got;
}

void HttpTransport::Cancel() { impl_->client.stop(); }

bool HttpTransport::LastRequestMayHaveArrived() const { return impl_->mayHaveArrived; }

}  // namespace online_client
