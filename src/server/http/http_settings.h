#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "usable_cpus.h"

namespace ludo::server {

// Every limit of the HTTP layer; docs/server.md lists them with their flags.
struct HttpSettings {
    HttpSettings() { SizeFor(UsableCpus()); }

    // Thread and process counts, and the busy-poll, for a machine of `cpus` usable CPUs.
    void SizeFor(std::size_t usableCpus) {
        cpus = std::max<std::size_t>(1, usableCpus);
        // Small reads run on the socket threads too, so there are enough to keep half the CPUs busy.
        ioThreads = std::max<std::size_t>(2, cpus / 2);
        readThreads = std::max<std::size_t>(4, cpus / 2);
        // Sign-ins also wait on storage, so twice as many threads as CPUs keep every CPU hashing;
        // the hashes themselves run in one worker process per CPU.
        hashThreads = 2 * cpus;
        hashWorkers = cpus;
        // A socket thread spinning for a database's answer holds a CPU that, on a small machine,
        // the database, another socket thread or a hash needs (bench/server/poll.sh: on 2 and 4 CPUs
        // polling lost reads per second; on 8 it gained a third).
        pollMicroseconds = cpus >= 8 ? 200 : 0;
    }

    std::size_t cpus = 1;
    std::size_t maxBodyBytes = 256 * 1024;  // the decoded body, whatever its framing
    std::size_t maxHeaderBytes = 16 * 1024;
    std::size_t maxHeaderFields = 100;
    std::chrono::milliseconds requestDeadline{10'000};  // head and body together
    std::chrono::milliseconds writeDeadline{10'000};
    std::chrono::milliseconds keepAliveIdle{30'000};
    std::size_t maxConnections = 20'000;
    std::size_t maxConnectionsPerAddress = 256;
    // A trusted proxy carries many clients' connections, each counted against its client's own
    // share while it carries a request; the proxy's own count stops a runaway proxy short of
    // taking every connection.
    std::size_t maxConnectionsPerProxy = 10'000;
    int listenBacklog = 4096;
    std::size_t ioThreads = 2;
    std::size_t readThreads = 4;
    std::size_t readQueue = 4096;
    // A read of at most this many rows, on a storage whose reads are local, is answered on the
    // socket's own thread: that takes microseconds, and handing it to the pool costs two wake-ups.
    // 0 sends every read to the pool.
    std::size_t inlineReadRows = 256;
    std::size_t storageThreads = 32;  // writes: each waits on a group commit, so enough to fill the groups
    std::size_t storageQueue = 4096;
    // How long a socket thread whose reads are out to the database polls for their answers before
    // it sleeps; 0: it sleeps at once.
    std::size_t pollMicroseconds = 0;
    std::size_t hashThreads = 2;
    std::size_t hashWorkers = 1;
    // Sign-ins and sign-ups waiting for a hash thread, bounded by what they hold in memory (their
    // requests and connections) rather than by count: a burst is hashed at the CPUs' pace instead
    // of being refused, and answering refusals costs no CPU the hashes need.
    std::size_t hashQueueBytes = 16 << 20;
    // A hash still running after this long is given up: its worker is killed and replaced.
    std::chrono::milliseconds hashDeadline{10'000};
    int busyRetryAfterSeconds = 1;
    // The folder of a site served beside the API (the game built for the browser); empty: none.
    std::string webRoot;
    // Peers whose X-Forwarded-For is believed (exact addresses); everyone else is taken as the client.
    std::vector<std::string> trustedProxies;
};

}  // namespace ludo::server
