#pragma once

#include <libpq-fe.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "room_records.h"

namespace ludo::service {

// LISTENs on a connection of its own and hands each notified room code to the handler, on a
// thread of its own. After a lost connection it reconnects and hands over "" (any room may have
// grown meanwhile).
class PostgresRoomEventFeed final : public RoomEventFeed {
public:
    PostgresRoomEventFeed(std::string url, std::string channel, RoomEventHandler handler);
    ~PostgresRoomEventFeed() override;

private:
    struct Closer {
        void operator()(PGconn* c) const { PQfinish(c); }
    };
    using Owned = std::unique_ptr<PGconn, Closer>;
    static Owned ConnectAndListen(const std::string& url, const std::string& channel);
    void Listen(Owned first);

    std::string url_;
    std::string channel_;
    RoomEventHandler handler_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace ludo::service
