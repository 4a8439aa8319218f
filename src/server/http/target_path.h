#pragma once

#include <string>
#include <string_view>

#include "server/core/error.h"

namespace ludo::server {

// The path of a request target without its query, percent-decoded.
service::Result<std::string> DecodedPath(std::string_view target);

}  // namespace ludo::server
