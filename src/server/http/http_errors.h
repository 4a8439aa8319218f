#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "server/core/error.h"
#include "http_message.h"

namespace ludo::server {

// The one place where service errors become HTTP statuses.
http::status HttpStatusFor(service::ErrorCode code);

// {"error":{"code":N,"name":"...","message":"..."}} with the status for the code.
HttpResponse ErrorResponse(const service::Error& error);

HttpResponse JsonResponse(const nlohmann::json& body);

// A value's JSON text made elsewhere, as the tree's answers are spliced from stored text.
struct JsonText {
    std::string text;
};
HttpResponse JsonResponse(JsonText body);

}  // namespace ludo::server
