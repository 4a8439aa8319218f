/*
 * Opens PostgreSQL connections with the server's own timeouts, waits for answers up to a deadline
 * and sorts error codes. The URL is first parsed on its own, so a bad one throws before any
 * connection is tried; libpq then expands it again over the defaults. A true result from the wait
 * only means there is no reason to wait longer, so the caller learns of a lost connection from
 * PQgetResult.
 */
#include "postgres_connect.h"

#include <poll.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace ludo::service {
namespace {

struct Parsed {
    explicit Parsed(const std::string& url) {
        char* error = nullptr;
        options = PQconninfoParse(url.c_str(), &error);
        if (!options) {
            // Copied before the free, since libpq allocated the text. The destructor does not run
            // when a constructor throws, so the text must be released here.
            std::string message = error ? error : "out of memory";
            PQfreemem(error);
            throw std::invalid_argument("the PostgreSQL URL cannot be parsed: " + message);
        }
    }
    ~Parsed() { PQconninfoFree(options); }
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;

    const char* Value(std::string_view keyword) const {
        for (auto* o = options; o->keyword; ++o)
            if (keyword == o->keyword) return o->val && *o->val ? o->val : nullptr;
        return nullptr;
    }
    PQconninfoOption* options;
};

}  // namespace

PGconn* ConnectPostgres(const std::string& url, const PostgresSettings& s) {
    const Parsed given(url);
    std::vector<std::string> keywords, values;
    auto add = [&](const char* keyword, std::string value) {
        keywords.emplace_back(keyword);
        values.push_back(std::move(value));
    };
    // Ours first: later ones win, and the URL is expanded after them.
    add("connect_timeout", std::to_string(s.connectTimeout.count()));
    add("keepalives", "1");
    add("keepalives_idle", std::to_string(s.keepalivesIdle.count()));
    add("keepalives_interval", std::to_string(s.keepalivesInterval.count()));
    add("keepalives_count", std::to_string(s.keepalivesCount));
    add("tcp_user_timeout", std::to_string(s.tcpUserTimeout.count()));
    add("fallback_application_name", "ludo-server");
    add("dbname", url);
    const std::string options = given.Value("options") ? given.Value("options") : "";
    if (options.find("statement_timeout") == std::string::npos) {
        // Comes after the URL and so replaces its options, which is why they are repeated in
        // front: "-c geqo=off" with a timeout of 5000 becomes "-c geqo=off -c
        // statement_timeout=5000".
        add("options", options + (options.empty() ? "" : " ") + "-c statement_timeout=" +
                           std::to_string(s.statementTimeout.count()));
    }
    // Pointers are taken only once both lists are complete, as growing them could move the
    // strings.
    std::vector<const char*> k, v;
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        k.push_back(keywords[i].c_str());
        v.push_back(values[i].c_str());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    // The 1 lets libpq read dbname as a connection string. A failed connection still gives an
    // object, with its status set; null means that memory ran out.
    PGconn* conn = PQconnectdbParams(k.data(), v.data(), 1);
    if (!conn) throw std::bad_alloc();
    return conn;
}

void CheckPostgresUrl(const std::string& url) { const Parsed parsed(url); }

bool AwaitAnswer(PGconn* conn, std::chrono::steady_clock::time_point until) {
    for (;;) {
        const int unsent = PQflush(conn);
        if (unsent < 0) return true;  // lost: PQgetResult says so
        // PQisBusy looks only at input already read, so PQconsumeInput has to come first. Both
        // stand before the deadline test, so an answer that has arrived counts even when the time
        // is up.
        if (unsent == 0 && (PQconsumeInput(conn) == 0 || PQisBusy(conn) == 0)) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{PQsocket(conn), static_cast<short>(POLLIN | (unsent ? POLLOUT : 0)), 0};
        if (fd.fd < 0) return true;
        // Rounded up, so a wait never spins on a bound less than a millisecond away.
        if (poll(&fd, 1, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR) return true;
    }
}

bool IsConnectionClass(std::string_view sqlState) {
    // Class 08 is matched by its prefix, so 08006 counts; the 57P codes are PostgreSQL's
    // administrator shutdown, crash shutdown and refusal to accept connections at present.
    return sqlState.starts_with("08") || sqlState == "57P01" || sqlState == "57P02" || sqlState == "57P03" ||
           RefusedUnapplied(sqlState);
}

}  // namespace ludo::service
