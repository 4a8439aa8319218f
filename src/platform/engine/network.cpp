/*
 * Answers whether there is a connection: from the override if one is set, else from the browser in
 * a web build or the interface list elsewhere.
 */
#include "network.h"

#ifdef __EMSCRIPTEN__
extern "C" int ludo_web_online(void);  // src/platform/web/library.js
#else
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#endif

namespace engine {

bool Network::Reachable() const { return override_ ? *override_ : DeviceReachable(); }

#ifdef __EMSCRIPTEN__
// A page sees no interfaces; the browser says whether it has a connection.
bool Network::DeviceReachable() { return ludo_web_online() != 0; }
#else
// A failure to list the interfaces counts as no connection.
bool Network::DeviceReachable() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
        // An interface can be listed without an address, leaving no family to read.
        if (!a->ifa_addr) continue;
        const int family = a->ifa_addr->sa_family;
        const bool up = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
        found = up && !(a->ifa_flags & IFF_LOOPBACK) && (family == AF_INET || family == AF_INET6);
    }
    ::freeifaddrs(list);
    return found;
}
#endif

}  // namespace engine
