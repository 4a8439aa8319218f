#pragma once

#include <nlohmann/json.hpp>

#include "error.h"
#include "http_message.h"

namespace ludo::server {

// The one place where service errors become HTTP statuses.
http::status httpStatusFor(service::ErrorCode code);

// {"error":{"code":N,"name":"...","message":"..."}} with the status for the code.
HttpResponse errorResponse(const service::Error& error);

HttpResponse jsonResponse(const nlohmann::json& body);

}  // namespace ludo::server
