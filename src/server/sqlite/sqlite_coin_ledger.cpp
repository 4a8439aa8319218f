/*
 * Keeps coins as rows of credits and payout holds, and sums them for a balance instead of storing
 * one. An ad session is opened, then finished, and a finish judged worth it adds a credit. Where a
 * decision is needed, the facts are read first, handed to a Judge function, and written on only as
 * its verdict allows. Those are separate statements and no transaction is opened here, so the
 * caller's must hold them together.
 */
#include "sqlite_coin_ledger.h"

#include "server/core/coin_rules.h"

namespace ludo::service::sqlite {
namespace {

constexpr std::int64_t kHourMillis = 60 * 60 * 1000;

constexpr const char* kCoinSchema = R"sql(
CREATE TABLE IF NOT EXISTS coin_credits(
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  amount INTEGER NOT NULL,
  source TEXT NOT NULL,
  reason TEXT NOT NULL,
  at_ms INTEGER NOT NULL) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS coin_credits_by_user ON coin_credits(user_id, source, at_ms);
CREATE TABLE IF NOT EXISTS ad_sessions(
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  placement TEXT NOT NULL,
  started_ms INTEGER NOT NULL,
  finished_ms INTEGER) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS ad_sessions_by_user ON ad_sessions(user_id, started_ms);
CREATE TABLE IF NOT EXISTS coin_holds(
  user_id TEXT NOT NULL,
  submit_id TEXT NOT NULL,
  amount INTEGER NOT NULL,
  state INTEGER NOT NULL,
  at INTEGER NOT NULL,
  PRIMARY KEY(user_id, submit_id)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS coin_holds_by_state ON coin_holds(user_id, state);
)sql";

}  // namespace

void CreateCoinTables(Connection& c) { c.Exec(kCoinSchema); }

// An id already stored makes the insert do nothing and return no row: the answer is false and the
// first credit stands, even if the new one differs.
bool InsertCredit(Connection& c, const CoinCredit& credit) {
    auto s = c.Prepare(
        "INSERT INTO coin_credits(id, user_id, amount, source, reason, at_ms) VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
        "ON CONFLICT(id) DO NOTHING RETURNING 1");
    s.Bind(1, credit.id)
        .Bind(2, credit.userId)
        .Bind(3, credit.amount)
        .Bind(4, credit.source)
        .Bind(5, credit.reason)
        .Bind(6, credit.atMillis);
    const bool inserted = s.Step();
    while (s.Step()) {
    }
    return inserted;
}

// Credits of 100 and 50 with holds of 30 in state 0 and 20 in state 1 give credited 150, held 30,
// paid 20; a hold in any other state counts in neither sum. COALESCE turns the NULL that SUM gives
// over no rows into 0.
CoinBalance Balance(Connection& c, const std::string& userId) {
    CoinBalance balance;
    auto credited = c.Prepare("SELECT COALESCE(SUM(amount), 0) FROM coin_credits WHERE user_id = ?1");
    credited.Bind(1, userId).Step();
    balance.credited = credited.Integer(0);
    auto holds = c.Prepare(
        "SELECT COALESCE(SUM(amount) FILTER (WHERE state = 0), 0), COALESCE(SUM(amount) FILTER (WHERE state = 1), 0) "
        "FROM coin_holds WHERE user_id = ?1");
    holds.Bind(1, userId).Step();
    balance.held = holds.Integer(0);
    balance.paid = holds.Integer(1);
    return balance;
}

// First forgets the user's sessions started before the limit, finished or not; one started exactly
// at it stays.
void OpenAdSession(Connection& c, const AdSessionRecord& session, std::int64_t forgetBeforeMillis) {
    c.Prepare("DELETE FROM ad_sessions WHERE user_id = ?1 AND started_ms < ?2")
        .Bind(1, session.userId)
        .Bind(2, forgetBeforeMillis)
        .Run();
    c.Prepare("INSERT INTO ad_sessions(id, user_id, placement, started_ms) VALUES(?1, ?2, ?3, ?4)")
        .Bind(1, session.id)
        .Bind(2, session.userId)
        .Bind(3, session.placement)
        .Bind(4, session.startedMillis)
        .Run();
}

AdVerdict FinishAdSession(Connection& c, const AdFinishRequest& finish) {
    std::optional<AdSessionState> session;
    // Looked up by id alone, so the session's owner goes to JudgeAdFinish with it; an unknown id
    // leaves `session` empty.
    auto read = c.Prepare("SELECT user_id, started_ms, finished_ms IS NOT NULL FROM ad_sessions WHERE id = ?1");
    if (read.Bind(1, finish.sessionId).Step()) session = AdSessionState{read.Text(0), read.Integer(1), read.Integer(2) != 0};
    // The hour excludes its old end: with now at 10000000, a credit at 6400001 counts and one at
    // 6400000 does not.
    auto count = c.Prepare(
        "SELECT COUNT(*) FROM coin_credits WHERE user_id = ?1 AND source = 'ad' AND at_ms > ?2");
    count.Bind(1, finish.userId).Bind(2, finish.nowMillis - kHourMillis).Step();
    const auto verdict = JudgeAdFinish(session, finish, count.Integer(0));
    if (EndsAdSession(verdict)) {
        c.Prepare("UPDATE ad_sessions SET finished_ms = ?2 WHERE id = ?1")
            .Bind(1, finish.sessionId)
            .Bind(2, finish.nowMillis)
            .Run();
    }
    // The credit's id is made from the session's, so a session can have only one such row.
    if (verdict == AdVerdict::Credit) {
        InsertCredit(c, {"ad:" + finish.sessionId, finish.userId, finish.rules.creditPerVideo, "ad", "",
                         finish.nowMillis});
    }
    return verdict;
}

HoldOutcome PlaceHold(Connection& c, const PayoutHold& hold) {
    auto known = c.Prepare("SELECT 1 FROM coin_holds WHERE user_id = ?1 AND submit_id = ?2");
    const bool submitKnown = known.Bind(1, hold.userId).Bind(2, hold.submitId).Step();
    HoldOutcome outcome;
    // Read before the insert, so a hold placed below is not yet in the balance returned.
    outcome.balance = Balance(c, hold.userId);
    auto waiting = c.Prepare("SELECT 1 FROM coin_holds WHERE user_id = ?1 AND state = 0");
    const bool requestWaiting = waiting.Bind(1, hold.userId).Step();
    outcome.verdict = JudgeHold(submitKnown, requestWaiting, outcome.balance, hold.amount);
    if (outcome.verdict != HoldVerdict::Place) return outcome;
    c.Prepare("INSERT INTO coin_holds(user_id, submit_id, amount, state, at) VALUES(?1, ?2, ?3, 0, ?4)")
        .Bind(1, hold.userId)
        .Bind(2, hold.submitId)
        .Bind(3, hold.amount)
        .Bind(4, hold.atSeconds)
        .Run();
    return outcome;
}

// Each row moved comes back through RETURNING, which is how the answer is known; stepping to the
// end also completes the statement.
bool SettleHold(Connection& c, const std::string& userId, HoldState state) {
    auto s = c.Prepare("UPDATE coin_holds SET state = ?2 WHERE user_id = ?1 AND state = 0 RETURNING 1");
    s.Bind(1, userId).Bind(2, static_cast<std::int64_t>(state));
    bool any = false;
    while (s.Step()) any = true;
    return any;
}

}  // namespace ludo::service::sqlite
