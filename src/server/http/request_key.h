#pragma once

#include <cstdint>
#include <string>

#include "server/core/error.h"
#include "http_message.h"
#include "server/core/write_terms.h"

namespace ludo::server {

// The client's Idempotency-Key: 1 to 255 visible ASCII characters; empty when the request has none.
service::Result<std::string> RequestKeyOf(const HttpRequest& req);

// What a tree write of `path` by this request carries: its arrival, and its request key with a
// hash of the path and the body, remembered `windowSeconds`.
service::WriteTerms TreeWriteTerms(const HttpRequest& req, const RequestContext& context, const std::string& path,
                                   const std::string& requestKey, std::int64_t windowSeconds);

// A withdrawal request's submit id: X-Submit-Id, which callers already send, else the request key.
std::string SubmitIdOf(const HttpRequest& req, const std::string& requestKey);

}  // namespace ludo::server
