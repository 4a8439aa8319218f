#pragma once

namespace ludo::service {

// The quick-match queues. Groups of one room size form one at a time across every server on the
// database, on that size's lock ("quick <players>"), so no ticket is seated twice.
inline constexpr const char* kPostgresQuickMatchSchema = R"sql(
SET client_min_messages = warning;
-- One script is one transaction: its lock is held until its tables are committed (see kSchema).
SELECT pg_advisory_xact_lock(7243004);
CREATE TABLE IF NOT EXISTS quick_tickets(
  user_id TEXT COLLATE "C" PRIMARY KEY,
  display_name TEXT NOT NULL,
  players BIGINT NOT NULL,
  queued_ms BIGINT NOT NULL,
  deadline_ms BIGINT NOT NULL,
  room_code TEXT NOT NULL DEFAULT '',
  seat BIGINT NOT NULL DEFAULT -1);
CREATE INDEX IF NOT EXISTS quick_tickets_waiting ON quick_tickets(room_code, players, queued_ms);
CREATE OR REPLACE FUNCTION ludo_take_quick_group(p_players BIGINT, p_now BIGINT, p_code TEXT)
RETURNS TABLE(user_id TEXT, display_name TEXT, players BIGINT, queued_ms BIGINT, deadline_ms BIGINT,
              room_code TEXT, seat BIGINT) LANGUAGE plpgsql AS $$
DECLARE
  v_users TEXT[];
  v_count BIGINT;
  v_earliest BIGINT;
BEGIN
  PERFORM pg_advisory_xact_lock(hashtextextended('quick ' || p_players, 0));
  SELECT array_agg(w.user_id ORDER BY w.queued_ms, w.user_id), count(*), min(w.deadline_ms)
    INTO v_users, v_count, v_earliest
    FROM (SELECT t.user_id, t.queued_ms, t.deadline_ms FROM quick_tickets t
           WHERE t.room_code = '' AND t.players = p_players
           ORDER BY t.queued_ms, t.user_id LIMIT p_players) w;
  IF v_count = 0 OR (v_count < p_players AND v_earliest > p_now) THEN RETURN; END IF;
  IF EXISTS (SELECT 1 FROM rooms r WHERE r.code = p_code) THEN RETURN; END IF;
  RETURN QUERY
    UPDATE quick_tickets t SET room_code = p_code, seat = o.ordinality - 1
      FROM unnest(v_users) WITH ORDINALITY AS o(uid, ordinality)
     WHERE t.user_id = o.uid
    RETURNING t.user_id::TEXT, t.display_name, t.players, t.queued_ms, t.deadline_ms, t.room_code, t.seat;
END $$;
)sql";

}  // namespace ludo::service
