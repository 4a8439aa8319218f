#include <emscripten/fetch.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <strings.h>

#include "http_transport.h"

namespace online_client {

// The browser's fetch, synchronous on the calling worker thread (a page's main thread never
// sends: the clients' workers do). The page and the server share one origin.
struct HttpTransport::Impl {
    std::string baseUrl;
    unsigned long timeoutMs;
};

namespace {

// The reply's Retry-After header, when it has one (the browser names headers in any case).
std::optional<std::string> RetryAfterOf(emscripten_fetch_t* fetch) {
    std::string raw(emscripten_fetch_get_response_headers_length(fetch) + 1, '\0');
    emscripten_fetch_get_response_headers(fetch, raw.data(), raw.size());
    char** fields = emscripten_fetch_unpack_response_headers(raw.c_str());
    if (!fields) return std::nullopt;
    std::optional<std::string> value;
    for (char** f = fields; f[0] && f[1]; f += 2) {
        if (strcasecmp(f[0], "Retry-After") == 0) value = f[1];
    }
    emscripten_fetch_free_unpacked_response_headers(fields);
    return value;
}

}  // namespace

HttpTransport::HttpTransport(const std::string& baseUrl, int readSeconds)
    : impl_(std::make_unique<Impl>(Impl{baseUrl, static_cast<unsigned long>(readSeconds) * 1000})) {}

HttpTransport::~HttpTransport() = default;

std::optional<HttpReply> HttpTransport::Send(const std::string& method, const std::string& path,
                                             const HttpHeaders& headers, const std::string& body,
                                             std::string& error) {
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, method.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_SYNCHRONOUS | EMSCRIPTEN_FETCH_REPLACE;
    attr.timeoutMSecs = impl_->timeoutMs;
    std::vector<const char*> fields;
    for (const auto& [name, value] : headers) {
        fields.push_back(name.c_str());
        fields.push_back(value.c_str());
    }
    if (method != "GET") {
        fields.push_back("Content-Type");
        fields.push_back("application/json");
        attr.requestData = body.data();
        attr.requestDataSize = body.size();
    }
    fields.push_back(nullptr);
    attr.requestHeaders = fields.data();
    const std::string url = impl_->baseUrl + path;
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
    if (!fetch) {
        error = "the browser refused the request";
        return std::nullopt;
    }
    std::optional<HttpReply> reply;
    if (fetch->status == 0) {
        error = fetch->statusText[0] ? fetch->statusText : "no answer";
    } else {
        reply = HttpReply{fetch->status, std::string(fetch->data, static_cast<std::size_t>(fetch->numBytes)),
                          RetryAfterOf(fetch)};
    }
    emscripten_fetch_close(fetch);
    return reply;
}

// A synchronous fetch cannot be cut short: it ends by its answer or its timeout.
void HttpTransport::Cancel() {}

// The browser does not say whether a failed fetch reached the server.
bool HttpTransport::LastRequestMayHaveArrived() const { return true; }

}  // namespace online_client
