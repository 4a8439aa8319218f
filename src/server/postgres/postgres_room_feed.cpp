#include "postgres_room_feed.h"

#include "room_notice.h"

#include <libpq-fe.h>
#include <poll.h>

#include <memory>

namespace ludo::service {

namespace {

constexpr int kPollMillis = 200;  // how soon a stopping feed notices

}  // namespace

PostgresRoomEventFeed::Owned PostgresRoomEventFeed::ConnectAndListen(const std::string& url,
                                                                     const std::string& channel) {
    Owned c(PQconnectdb(url.c_str()));
    if (!c || PQstatus(c.get()) != CONNECTION_OK) return nullptr;
    char* quoted = PQescapeIdentifier(c.get(), channel.c_str(), channel.size());
    if (!quoted) return nullptr;
    const std::string sql = std::string("LISTEN ") + quoted;
    PQfreemem(quoted);
    PGresult* r = PQexec(c.get(), sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    return ok ? std::move(c) : nullptr;
}

PostgresRoomEventFeed::PostgresRoomEventFeed(std::string url, std::string channel, RoomEventHandler handler)
    : url_(std::move(url)), channel_(std::move(channel)), handler_(std::move(handler)) {
    // Listening before the constructor returns: no append made after it goes unheard.
    auto first = ConnectAndListen(url_, channel_);
    thread_ = std::thread([this, c = first.release()] { Listen(Owned(c)); });
}

PostgresRoomEventFeed::~PostgresRoomEventFeed() {
    stopping_ = true;
    thread_.join();
}

void PostgresRoomEventFeed::Listen(Owned first) {
    Owned c = std::move(first);
    const bool heardFromTheStart = c != nullptr;
    bool firstConnection = true;
    while (!stopping_) {
        if (!c) c = ConnectAndListen(url_, channel_);
        if (!c) {
            for (int i = 0; i < 5 && !stopping_; ++i) {
                pollfd none{};
                poll(&none, 0, kPollMillis);
            }
            continue;
        }
        if (!firstConnection || !heardFromTheStart) handler_("", std::nullopt);
        firstConnection = false;
        while (!stopping_) {
            pollfd fd{PQsocket(c.get()), POLLIN, 0};
            if (poll(&fd, 1, kPollMillis) < 0) break;
            if (PQconsumeInput(c.get()) == 0) break;
            while (PGnotify* n = PQnotifies(c.get())) {
                const auto [code, events] = ParseRoomNotice(n->extra);
                handler_(code, events);
                PQfreemem(n);
            }
        }
        c.reset();
    }
}

}  // namespace ludo::service
