#pragma once

#include <optional>
#include <string>
#include <vector>

#include "server/core/quick_match_records.h"
#include "sqlite_connection.h"

// The quick-match queues' statements, run by the storage inside its own transactions; SQLite's
// one writer takes the groups one at a time.
namespace ludo::service::sqlite {

void CreateQuickMatchTables(Connection& c);

void QueueQuickTicket(Connection& c, const QuickTicket& ticket);
std::optional<QuickTicket> FindQuickTicket(Connection& c, const std::string& userId);
bool LeaveQuickQueue(Connection& c, const std::string& userId);
std::vector<QuickTicket> TakeQuickGroup(Connection& c, std::int64_t players, std::int64_t nowMillis,
                                        const std::string& code);
std::optional<std::int64_t> NextQuickDeadline(Connection& c);

}  // namespace ludo::service::sqlite
