/*
 * Keeps one thread listening on a PostgreSQL channel and calls the handler for each notification.
 * The constructor connects on the caller's thread and releases that connection to the new thread,
 * which then alternates between connecting and hearing. Hearing returns when the connection is
 * lost or the stop flag is set; the connection is closed and, unless stopping, opened again, with
 * an empty room code handed over first. The destructor sets the flag and joins, so it waits for
 * the step the thread is in.
 */
#include "postgres_room_feed.h"

#include "room_notice.h"

#include <libpq-fe.h>
#include <poll.h>

#include <chrono>
#include <memory>
#include <optional>

#include "postgres_connect.h"

namespace ludo::service {

namespace {

constexpr int kPollMillis = 200;  // how soon a stopping feed notices

}  // namespace

PostgresRoomEventFeed::Owned PostgresRoomEventFeed::ConnectAndListen() const {
    Owned c(ConnectPostgres(url_, settings_));
    if (!c || PQstatus(c.get()) != CONNECTION_OK) return nullptr;
    // LISTEN takes no bound parameters, so the channel name goes into the text as a quoted
    // identifier.
    char* quoted = PQescapeIdentifier(c.get(), channel_.c_str(), channel_.size());
    if (!quoted) return nullptr;
    const std::string sql = std::string("LISTEN ") + quoted;
    PQfreemem(quoted);
    if (PQsendQuery(c.get(), sql.c_str()) != 1 ||
        !AwaitAnswer(c.get(), std::chrono::steady_clock::now() + settings_.AnswerBound()))
        return nullptr;
    bool ok = true;
    // libpq takes no further command until PQgetResult has returned null, so the results are
    // drained even after a failed one.
    while (PGresult* r = PQgetResult(c.get())) {
        ok = ok && PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
    }
    return ok ? std::move(c) : nullptr;
}

PostgresRoomEventFeed::PostgresRoomEventFeed(std::string url, const PostgresSettings& settings, std::string channel,
                                             RoomEventHandler handler)
    : url_(std::move(url)), settings_(settings), channel_(std::move(channel)), handler_(std::move(handler)) {
    // Listening before the constructor returns: no append made after it goes unheard.
    Owned first;
    try {
        first = ConnectAndListen();
    } catch (const std::exception&) {
        // A URL that cannot be parsed: the storage refused it before.
    }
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
        if (!c) c = ConnectAndListen();
        if (!c) {
            // Five empty polls of 200 ms pause one second between attempts, yet a stop is seen
            // within about 200 ms.
            for (int i = 0; i < 5 && !stopping_; ++i) {
                pollfd none{};
                poll(&none, 0, kPollMillis);
            }
            continue;
        }
        // Skipped only for the constructor's own connection on its first use, since nothing could
        // be missed before it.
        if (!firstConnection || !heardFromTheStart) handler_("", std::nullopt);
        firstConnection = false;
        Hear(c.get());
        c.reset();
    }
}

void PostgresRoomEventFeed::Hear(PGconn* c) {
    using Clock = std::chrono::steady_clock;
    auto heardAt = Clock::now();
    std::optional<Clock::time_point> askedAt;  // a liveness query is out since then
    while (!stopping_) {
        pollfd fd{PQsocket(c), POLLIN, 0};
        if (poll(&fd, 1, kPollMillis) < 0) return;
        const auto now = Clock::now();
        if (fd.revents != 0) {
            if (PQconsumeInput(c) == 0) return;
            heardAt = now;
            while (PGnotify* n = PQnotifies(c)) {
                const auto [code, events] = ParseRoomNotice(n->extra);
                handler_(code, events);
                PQfreemem(n);
            }
            // While PQisBusy is 0, PQgetResult cannot block; its null marks the probe as answered
            // and permits the next one.
            while (askedAt && PQisBusy(c) == 0) {
                PGresult* r = PQgetResult(c);
                if (!r) askedAt.reset();  // answered in full
                PQclear(r);
            }
            if (PQstatus(c) != CONNECTION_OK) return;
        }
        if (askedAt && now - *askedAt > settings_.AnswerBound()) return;
        if (!askedAt && now - heardAt > settings_.keepalivesIdle) {
            if (PQsendQuery(c, "SELECT 1") != 1) return;
            askedAt = now;
        }
    }
}

}  // namespace ludo::service
