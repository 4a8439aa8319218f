#pragma once

#include <httplib.h>

#include "error.hpp"

namespace ludo::server {

// The one place where service errors become HTTP statuses.
int httpStatusFor(service::ErrorCode code);

// {"error":{"code":N,"name":"...","message":"..."}} with the status for the code.
void sendError(httplib::Response& res, const service::Error& error);

}  // namespace ludo::server
