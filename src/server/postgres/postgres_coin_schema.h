#pragma once

namespace ludo::service {

// The coin ledger's tables; one account's changes take turns on a lock of its own ("coins <id>").
inline constexpr const char* kPostgresCoinSchema = R"sql(
SET client_min_messages = warning;
-- One script is one transaction: its lock is held until its tables are committed, so another
-- server's start waits for them rather than creating them a second time beside them.
SELECT pg_advisory_xact_lock(7243002);
CREATE TABLE IF NOT EXISTS coin_credits(
  id TEXT COLLATE "C" PRIMARY KEY,
  user_id TEXT NOT NULL,
  amount BIGINT NOT NULL,
  source TEXT NOT NULL,
  reason TEXT NOT NULL,
  at_ms BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS coin_credits_by_user ON coin_credits(user_id, source, at_ms);
CREATE TABLE IF NOT EXISTS ad_sessions(
  id TEXT COLLATE "C" PRIMARY KEY,
  user_id TEXT NOT NULL,
  placement TEXT NOT NULL,
  started_ms BIGINT NOT NULL,
  finished_ms BIGINT);
CREATE INDEX IF NOT EXISTS ad_sessions_by_user ON ad_sessions(user_id, started_ms);
CREATE TABLE IF NOT EXISTS coin_holds(
  user_id TEXT NOT NULL,
  submit_id TEXT NOT NULL,
  amount BIGINT NOT NULL,
  state INTEGER NOT NULL,
  at BIGINT NOT NULL,
  PRIMARY KEY(user_id, submit_id));
CREATE INDEX IF NOT EXISTS coin_holds_by_state ON coin_holds(user_id, state);
)sql";

}  // namespace ludo::service
