#pragma once

#include <string_view>
#include <vector>

namespace ludo::server {

// The content codings of `wanted` (lowercase: "br", "gzip") that an Accept-Encoding header
// allows, most preferred first: by their q-values, ties in the order given. A coding is
// allowed when named with q > 0, or when "*" has q > 0 and the coding is not named; "x-gzip"
// counts as "gzip". No header allows none of them.
std::vector<std::string_view> AcceptedEncodings(std::string_view header,
                                               const std::vector<std::string_view>& wanted);

}  // namespace ludo::server
