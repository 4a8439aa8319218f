#pragma once

namespace ludo::service {

// What a tree write leaves beside its rows, in its own transaction: the time it arrived at its
// path, which orders later writes of overlapping paths, and the request key it came with. Marks
// past the retry window are forgotten as the owner's later writes pass.
inline constexpr const char* kPostgresWriteMarkSchema = R"sql(
SET client_min_messages = warning;
-- One script is one transaction: its lock is held until its tables are committed (see kSchema).
SELECT pg_advisory_xact_lock(7243003);
CREATE TABLE IF NOT EXISTS write_marks(
  path TEXT COLLATE "C" PRIMARY KEY,
  arrived_ms BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS request_keys(
  owner TEXT COLLATE "C" NOT NULL,
  key TEXT COLLATE "C" NOT NULL,
  fingerprint TEXT NOT NULL,
  at_ms BIGINT NOT NULL,
  PRIMARY KEY(owner, key));
-- The Idempotency-Key of the sign-up that made the account.
ALTER TABLE accounts ADD COLUMN IF NOT EXISTS signup_key TEXT;
-- Before a tree write, under its path's locks: '3' when its request key was stored with the same
-- request (it was done before), '4' when with another, '2' when a write of an overlapping path
-- that arrived later is stored; otherwise takes the write's marks and answers '0'.
CREATE OR REPLACE FUNCTION ludo_take_write_marks(w jsonb) RETURNS text LANGUAGE plpgsql AS $fn$
DECLARE
  v_key text := w->>'key';
  v_arrived bigint := (w->>'arrived')::bigint;
  v_forget bigint := (w->>'forget')::bigint;
  v_owner text := COALESCE(w->>'owner', '');
  v_rkey text := COALESCE(w->>'rkey', '');
  v_fingerprint text;
BEGIN
  IF v_rkey <> '' THEN
    SELECT fingerprint INTO v_fingerprint FROM request_keys
      WHERE owner = v_owner AND key = v_rkey AND at_ms >= v_forget;
    IF FOUND THEN
      RETURN CASE WHEN v_fingerprint = w->>'rfp' THEN '3' ELSE '4' END;
    END IF;
  END IF;
  IF (w->>'ordered')::boolean AND EXISTS (
      SELECT 1 FROM write_marks WHERE arrived_ms > v_arrived AND (path = v_key
        OR (path >= w->>'from' AND path < w->>'to')
        OR path = ANY (ARRAY(SELECT jsonb_array_elements_text(w->'ancestors'))))) THEN
    RETURN '2';
  END IF;
  -- The marks below are all older, and this one covers them; the owner's stale ones go too.
  DELETE FROM write_marks WHERE path >= w->>'from' AND path < w->>'to';
  IF w->>'owner' IS NOT NULL THEN
    DELETE FROM write_marks WHERE (path = w->>'area' OR (path >= w->>'area_from' AND path < w->>'area_to'))
      AND arrived_ms < v_forget;
  END IF;
  INSERT INTO write_marks(path, arrived_ms) VALUES (v_key, v_arrived)
    ON CONFLICT (path) DO UPDATE SET arrived_ms = GREATEST(write_marks.arrived_ms, EXCLUDED.arrived_ms);
  IF v_rkey <> '' THEN
    DELETE FROM request_keys WHERE owner = v_owner AND at_ms < v_forget;
    INSERT INTO request_keys(owner, key, fingerprint, at_ms) VALUES (v_owner, v_rkey, w->>'rfp', v_arrived)
      ON CONFLICT (owner, key) DO UPDATE SET fingerprint = EXCLUDED.fingerprint, at_ms = EXCLUDED.at_ms;
  END IF;
  RETURN '0';
END
$fn$;
)sql";

}  // namespace ludo::service
