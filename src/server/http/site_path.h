#pragma once

#include <string>
#include <string_view>

#include "server/core/error.h"

namespace ludo::server {

// The file a request target names, relative to the site's folder: percent-decoded, its
// segments joined by '/', "index.html" for a folder ("/" included). Refused with BadPath
// (400): a target that does not start with '/', a broken escape, an encoded '/' or '\', a
// backslash, a control character (NUL included), an empty segment ("//", so never an absolute
// path), "." or "..". Refused with NotFound (404): a segment starting with '.' (hidden files).
service::Result<std::string> SitePathOf(std::string_view target);

}  // namespace ludo::server
