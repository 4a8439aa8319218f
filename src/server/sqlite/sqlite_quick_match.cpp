/*
 * Keeps one ticket per user in quick_tickets and turns waiting tickets into seated groups. A
 * ticket waits until TakeQuickGroup writes a room code and a seat into it; from then on leaving,
 * grouping and the next deadline pass it over, while FindQuickTicket still returns it.
 * TakeQuickGroup reads, checks and updates in separate statements, so its caller has to hold one
 * transaction around the whole call.
 */
#include "sqlite_quick_match.h"

#include <algorithm>

namespace ludo::service::sqlite {
namespace {

constexpr const char* kQuickMatchSchema = R"sql(
CREATE TABLE IF NOT EXISTS quick_tickets(
  user_id TEXT PRIMARY KEY,
  display_name TEXT NOT NULL,
  players INTEGER NOT NULL,
  queued_ms INTEGER NOT NULL,
  deadline_ms INTEGER NOT NULL,
  room_code TEXT NOT NULL DEFAULT '',
  seat INTEGER NOT NULL DEFAULT -1);
CREATE INDEX IF NOT EXISTS quick_tickets_waiting ON quick_tickets(room_code, players, queued_ms);
)sql";

#define LUDO_TICKET_COLUMNS "SELECT user_id, display_name, players, queued_ms, deadline_ms, room_code, seat FROM quick_tickets "
constexpr const char* kTicketOfUser = LUDO_TICKET_COLUMNS "WHERE user_id = ?1";
// ?1 serves twice, as the group size to match and as the row limit: for players = 4 it reads the
// four longest waiting. user_id settles equal queue times.
constexpr const char* kOldestWaiting =
    LUDO_TICKET_COLUMNS "WHERE room_code = '' AND players = ?1 ORDER BY queued_ms, user_id LIMIT ?1";
#undef LUDO_TICKET_COLUMNS

QuickTicket TicketOf(const Statement& s) {
    return QuickTicket{s.Text(0), s.Text(1), s.Integer(2), s.Integer(3), s.Integer(4), s.Text(5), s.Integer(6)};
}

}  // namespace

void CreateQuickMatchTables(Connection& c) { c.Exec(kQuickMatchSchema); }

// Queueing again replaces the user's earlier ticket, room and seat included. The room code and
// seat in t are ignored.
void QueueQuickTicket(Connection& c, const QuickTicket& t) {
    c.Prepare(
         "INSERT OR REPLACE INTO quick_tickets(user_id, display_name, players, queued_ms, deadline_ms, room_code, seat) "
         "VALUES(?1, ?2, ?3, ?4, ?5, '', -1)")
        .Bind(1, t.userId)
        .Bind(2, t.displayName)
        .Bind(3, t.players)
        .Bind(4, t.queuedMillis)
        .Bind(5, t.deadlineMillis)
        .Run();
}

std::optional<QuickTicket> FindQuickTicket(Connection& c, const std::string& userId) {
    auto s = c.Prepare(kTicketOfUser);
    if (!s.Bind(1, userId).Step()) return std::nullopt;
    return TicketOf(s);
}

bool LeaveQuickQueue(Connection& c, const std::string& userId) {
    auto s = c.Prepare("DELETE FROM quick_tickets WHERE user_id = ?1 AND room_code = '' RETURNING 1");
    const bool left = s.Bind(1, userId).Step();
    while (s.Step()) {
    }
    return left;
}

std::vector<QuickTicket> TakeQuickGroup(Connection& c, std::int64_t players, std::int64_t nowMillis,
                                        const std::string& code) {
    std::vector<QuickTicket> group;
    {
        // Scoped so that this select is reset before the updates below change the rows it reads.
        auto s = c.Prepare(kOldestWaiting);
        s.Bind(1, players);
        while (s.Step()) group.push_back(TicketOf(s));
    }
    if (group.empty()) return {};
    const auto earliest = std::min_element(group.begin(), group.end(), [](const auto& a, const auto& b) {
                              return a.deadlineMillis < b.deadlineMillis;
                          })->deadlineMillis;
    // With players = 4 and two tickets due at 900 and 1200, nobody is taken at 800 and both are at
    // 900.
    if (static_cast<std::int64_t>(group.size()) < players && earliest > nowMillis) return {};
    // When a room already has this code, nobody is taken and the tickets keep waiting.
    if (c.Prepare("SELECT 1 FROM rooms WHERE code = ?1").Bind(1, code).Step()) return {};
    for (std::size_t i = 0; i < group.size(); ++i) {
        group[i].roomCode = code;
        group[i].seat = static_cast<std::int64_t>(i);
        c.Prepare("UPDATE quick_tickets SET room_code = ?2, seat = ?3 WHERE user_id = ?1")
            .Bind(1, group[i].userId)
            .Bind(2, code)
            .Bind(3, group[i].seat)
            .Run();
    }
    return group;
}

std::optional<std::int64_t> NextQuickDeadline(Connection& c) {
    auto s = c.Prepare("SELECT MIN(deadline_ms) FROM quick_tickets WHERE room_code = ''");
    // MIN over no rows still gives one row, holding NULL, which becomes an empty answer.
    s.Step();
    return s.OptionalInteger(0);
}

}  // namespace ludo::service::sqlite
