#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace ludo::server {

inline std::size_t HardwareThreads() {
    const auto n = std::thread::hardware_concurrency();
    return n == 0 ? 4 : n;
}

// Every limit of the HTTP layer; docs/server.md lists them with their flags.
struct HttpSettings {
    std::size_t maxBodyBytes = 256 * 1024;  // the decoded body, whatever its framing
    std::size_t maxHeaderBytes = 16 * 1024;
    std::size_t maxHeaderFields = 100;
    std::chrono::milliseconds requestDeadline{10'000};  // head and body together
    std::chrono::milliseconds writeDeadline{10'000};
    std::chrono::milliseconds keepAliveIdle{30'000};
    // From a request's last byte to the last statement the storage is sent for it.
    std::chrono::milliseconds storageDeadline{10'000};
    std::size_t maxConnections = 20'000;
    std::size_t maxConnectionsPerAddress = 256;
    // A trusted proxy carries many clients' connections, each counted against its client's own
    // share while it carries a request; the proxy's own count stops a runaway proxy short of
    // taking every connection.
    std::size_t maxConnectionsPerProxy = 10'000;
    int listenBacklog = 4096;
    // Small reads run on these threads too, so there are enough to keep half the cores busy.
    std::size_t ioThreads = std::max<std::size_t>(2, HardwareThreads() / 2);
    std::size_t readThreads = std::max<std::size_t>(4, HardwareThreads() / 2);
    std::size_t readQueue = 4096;
    // A read of at most this many rows, on a storage whose reads are local, is answered on the
    // socket's own thread: that takes microseconds, and handing it to the pool costs two wake-ups.
    // 0 sends every read to the pool.
    std::size_t inlineReadRows = 256;
    std::size_t storageThreads = 32;  // writes: each waits on a group commit, so enough to fill the groups
    std::size_t storageQueue = 4096;
    // Sign-ins also wait on storage, so twice as many threads as cores keep every core hashing;
    // the hashes themselves run in one worker process per core.
    std::size_t hashThreads = 2 * HardwareThreads();
    std::size_t hashQueue = 4 * HardwareThreads();
    int busyRetryAfterSeconds = 1;
    // The folder of a site served beside the API (the game built for the browser); empty: none.
    std::string webRoot;
    // Peers whose X-Forwarded-For is believed (exact addresses); everyone else is taken as the client.
    std::vector<std::string> trustedProxies;
};

}  // namespace ludo::server
