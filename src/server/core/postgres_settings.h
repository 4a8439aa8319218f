#pragma once

#include <chrono>

namespace ludo::service {

// How long a PostgreSQL connection may keep the server waiting. Each is added to a connection's
// parameters only where the storage URL does not set it. docs/server.md lists their flags.
struct PostgresSettings {
    std::chrono::seconds connectTimeout{3};
    // Sent as statement_timeout; an answer not back this long after it plus a second (a frozen
    // node, which cannot time itself out) ends the connection.
    std::chrono::milliseconds statementTimeout{5'000};
    std::chrono::seconds keepalivesIdle{2};
    std::chrono::seconds keepalivesInterval{1};
    int keepalivesCount = 3;
    std::chrono::milliseconds tcpUserTimeout{5'000};
    // A connection idle this long is asked a trivial query before it is used again.
    std::chrono::milliseconds idleCheckAfter{10'000};
    // What an answer of "unavailable" advises a client to wait before trying again.
    int retryAfterSeconds = 1;

    // How long the server waits for any one answer before it takes the node for gone.
    std::chrono::milliseconds AnswerBound() const { return statementTimeout + std::chrono::seconds(1); }
};

}  // namespace ludo::service
