#pragma once

#include <nlohmann/json.hpp>

#include "server/core/error.h"
#include "http_message.h"

namespace ludo::server {

// The one place where service errors become HTTP statuses.
http::status HttpStatusFor(service::ErrorCode code);

// {"error":{"code":N,"name":"...","message":"..."}} with the status for the code.
HttpResponse ErrorResponse(const service::Error& error);

HttpResponse JsonResponse(const nlohmann::json& body);

}  // namespace ludo::server
