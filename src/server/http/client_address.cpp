/*
 * Finds the address a request counts as coming from, by stepping back through the forwarded list
 * past known proxies; the peer and the list's entries go through the same membership test.
 */
#include "client_address.h"

#include <algorithm>

namespace ludo::server {
namespace {

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

bool IsTrustedProxy(std::string_view address, const std::vector<std::string>& trustedProxies) {
    return std::find(trustedProxies.begin(), trustedProxies.end(), address) != trustedProxies.end();
}

std::string ClientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::vector<std::string>& trustedProxies) {
    if (!IsTrustedProxy(peer, trustedProxies)) return peer;
    // Each proxy appends the address it received from, so the list is read from its end.
    std::string_view rest = forwardedFor;
    // With proxies P and Q, peer P and the list "A, B, Q", Q is skipped and B returned; A is never
    // read.
    while (!rest.empty()) {
        const auto comma = rest.rfind(',');
        const auto entry = Trimmed(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
        if (entry.empty()) continue;
        if (!IsTrustedProxy(entry, trustedProxies)) return std::string(entry);
    }
    // Reached when the list is empty or names only proxies.
    return peer;
}

}  // namespace ludo::server
