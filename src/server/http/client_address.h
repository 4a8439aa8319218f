#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ludo::server {

bool IsTrustedProxy(std::string_view address, const std::vector<std::string>& trustedProxies);

// The client a request comes from: the peer itself, unless the peer is a trusted proxy; then
// the nearest address in X-Forwarded-For that is not itself a trusted proxy.
std::string ClientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::vector<std::string>& trustedProxies);

}  // namespace ludo::server
