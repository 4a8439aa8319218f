/*
 * Picks the address a request is attributed to by walking the forwarded list back from its end,
 * past the entries found on the proxy list.
 */
#include "client_address.h"

#include <algorithm>

namespace ludo::server {
namespace {

// Compares the text exactly, so a proxy has to be listed in the same notation the peer address
// uses.
bool Trusted(std::string_view address, const std::vector<std::string>& proxies) {
    return std::find(proxies.begin(), proxies.end(), address) != proxies.end();
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string ClientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::vector<std::string>& trustedProxies) {
    if (!Trusted(peer, trustedProxies)) return peer;
    // Each proxy appends the address it received from, so the list is read from its end.
    std::string_view rest = forwardedFor;
    // With proxies {P, Q}, peer P and the list "A, B, Q", Q is skipped and B returned; A is not
    // looked at, as a sender can put anything in front. A list that runs out gives the peer.
    while (!rest.empty()) {
        const auto comma = rest.rfind(',');
        const auto entry = Trimmed(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
        if (entry.empty()) continue;
        if (!Trusted(entry, trustedProxies)) return std::string(entry);
    }
    return peer;
}

}  // namespace ludo::server
