#pragma once

#include <string>

#include "server/core/coin_records.h"
#include "sqlite_connection.h"

// The coin ledger's statements, run by the storage inside its own transactions.
namespace ludo::service::sqlite {

void CreateCoinTables(Connection& c);

bool InsertCredit(Connection& c, const CoinCredit& credit);
CoinBalance Balance(Connection& c, const std::string& userId);
void OpenAdSession(Connection& c, const AdSessionRecord& session, std::int64_t forgetBeforeMillis);
AdVerdict FinishAdSession(Connection& c, const AdFinishRequest& finish);
// Places the hold when JudgeHold says so.
HoldOutcome PlaceHold(Connection& c, const PayoutHold& hold);
// Moves the user's waiting hold to `state`; false when none waits.
bool SettleHold(Connection& c, const std::string& userId, HoldState state);

}  // namespace ludo::service::sqlite
