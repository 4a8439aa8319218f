#pragma once

#include <libpq-fe.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "server/core/postgres_settings.h"
#include "server/core/room_records.h"

namespace ludo::service {

// LISTENs on a connection of its own and hands each notified room code to the handler, on a
// thread of its own. After a lost connection it reconnects and hands over "" (any room may have
// grown meanwhile). A connection silent for a while is asked a trivial query, and one that does
// not answer it in time is taken for lost: a frozen node holds no feed.
class PostgresRoomEventFeed final : public RoomEventFeed {
public:
    PostgresRoomEventFeed(std::string url, const PostgresSettings& settings, std::string channel,
                          RoomEventHandler handler);
    ~PostgresRoomEventFeed() override;

private:
    struct Closer {
        void operator()(PGconn* c) const { PQfinish(c); }
    };
    using Owned = std::unique_ptr<PGconn, Closer>;
    Owned ConnectAndListen() const;
    void Listen(Owned first);
    // Until the connection is lost, or the feed stops.
    void Hear(PGconn* c);

    std::string url_;
    PostgresSettings settings_;
    std::string channel_;
    RoomEventHandler handler_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace ludo::service
