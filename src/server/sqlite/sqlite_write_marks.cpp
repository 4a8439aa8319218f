/*
 * Decides whether a tree write may still be stored, and keeps the rows that decision reads. The
 * request key is looked up first, then arrival times on overlapping paths. Only a write that
 * passes both changes the tables, so a refused one leaves no trace. The statements run on the
 * caller's connection, and no transaction is opened here.
 */
#include "sqlite_write_marks.h"

namespace ludo::service::sqlite {

void CreateWriteMarkTables(Connection& c) {
    c.Exec(R"sql(
CREATE TABLE IF NOT EXISTS write_marks(
  path TEXT PRIMARY KEY,
  arrived_ms INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS request_keys(
  owner TEXT NOT NULL,
  key TEXT NOT NULL,
  fingerprint TEXT NOT NULL,
  at_ms INTEGER NOT NULL,
  PRIMARY KEY(owner, key)) WITHOUT ROWID;
)sql");
}

namespace {

// A row counts while at_ms is at or past the window's start: with 1000 as the start, a key stored
// at 1000 is still known and one from 999 is Fresh again.
WriteMark KnownRequest(Connection& c, const WriteTerms& terms, const std::string& owner) {
    auto known = c.Prepare("SELECT fingerprint FROM request_keys WHERE owner = ?1 AND key = ?2 AND at_ms >= ?3");
    known.Bind(1, owner).Bind(2, terms.requestKey).Bind(3, terms.forgetBeforeMillis);
    if (!known.Step()) return WriteMark::Fresh;
    return known.Text(0) == terms.fingerprint ? WriteMark::Repeat : WriteMark::KeyReused;
}

// A mark later than this write's arrival on the path, below it or above it.
bool ArrivedLater(Connection& c, const TreePath& path, const std::string& key, std::int64_t arrived) {
    // The middle condition drops siblings that merely share the prefix: "a/b-c" sorts between
    // "a/b" and "a/b/", because '-' comes before '/'. Equal arrival times do not count as later.
    auto within = c.Prepare(
        "SELECT 1 FROM write_marks WHERE path >= ?1 AND path < ?3 AND (path = ?1 OR path >= ?2) AND arrived_ms > ?4 "
        "LIMIT 1");
    within.Bind(1, key).Bind(2, key + "/").Bind(3, SubtreeEnd(key)).Bind(4, arrived);
    if (within.Step()) return true;
    // A write higher up covers this path too: a mark of 500 on "a" makes a write of "a/b" that
    // arrived at 400 stale.
    for (const auto& ancestor : AncestorKeys(path)) {
        auto above = c.Prepare("SELECT 1 FROM write_marks WHERE path = ?1 AND arrived_ms > ?2");
        if (above.Bind(1, ancestor).Bind(2, arrived).Step()) return true;
    }
    return false;
}

}  // namespace

WriteMark TakeWriteMarks(Connection& c, const TreePath& path, const WriteTerms& terms, const std::string& owner,
                         const std::string& areaKey) {
    // Asked before the order check, so a retry of a stored request is told Repeat even when a
    // later write has since covered its path.
    if (!terms.requestKey.empty()) {
        if (const auto known = KnownRequest(c, terms, owner); known != WriteMark::Fresh) return known;
    }
    const std::string key = PathKey(path);
    if (terms.ordered && ArrivedLater(c, path, key, terms.arrivedMillis)) return WriteMark::Stale;
    // The marks below are all older and this one covers them; the area's stale ones go too.
    c.Prepare("DELETE FROM write_marks WHERE path >= ?1 AND path < ?2")
        .Bind(1, key + "/")
        .Bind(2, SubtreeEnd(key))
        .Run();
    if (!areaKey.empty()) {
        c.Prepare(
             "DELETE FROM write_marks WHERE path >= ?1 AND path < ?3 AND (path = ?1 OR path >= ?2) AND arrived_ms < ?4")
            .Bind(1, areaKey)
            .Bind(2, areaKey + "/")
            .Bind(3, SubtreeEnd(areaKey))
            .Bind(4, terms.forgetBeforeMillis)
            .Run();
    }
    // MAX keeps a mark from moving back when an unordered write skipped the check: 500 stored and
    // 400 arriving leaves 500.
    c.Prepare(
         "INSERT INTO write_marks(path, arrived_ms) VALUES(?1, ?2) "
         "ON CONFLICT(path) DO UPDATE SET arrived_ms = MAX(arrived_ms, excluded.arrived_ms)")
        .Bind(1, key)
        .Bind(2, terms.arrivedMillis)
        .Run();
    if (!terms.requestKey.empty()) {
        // The complement of KnownRequest's window: only rows it would already ignore are deleted,
        // and only this owner's.
        c.Prepare("DELETE FROM request_keys WHERE owner = ?1 AND at_ms < ?2")
            .Bind(1, owner)
            .Bind(2, terms.forgetBeforeMillis)
            .Run();
        c.Prepare("INSERT OR REPLACE INTO request_keys(owner, key, fingerprint, at_ms) VALUES(?1, ?2, ?3, ?4)")
            .Bind(1, owner)
            .Bind(2, terms.requestKey)
            .Bind(3, terms.fingerprint)
            .Bind(4, terms.arrivedMillis)
            .Run();
    }
    return WriteMark::Fresh;
}

}  // namespace ludo::service::sqlite
