#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "coin_records.h"
#include "counter_change.h"
#include "error.h"
#include "loop_reader.h"
#include "room_records.h"
#include "tree_path.h"
#include "tree_rows.h"

namespace ludo::service {

struct AccountRecord {
    std::string id;
    std::string email;  // normalised (lower case)
    std::string displayName;
    std::string passwordHash;  // libsodium's encoded Argon2id string
    std::int64_t createdAt = 0;
    // The Idempotency-Key of the sign-up that made it, empty when none: that sign-up sent again
    // signs in instead of finding the address taken.
    std::string signUpKey = {};
};

struct RefreshRecord {
    std::string tokenHash;  // the token itself is never stored
    std::string userId;
    std::int64_t expiresAt = 0;
    std::int64_t usedAt = 0;  // 0 while unused
};

// What a successful sign-in or refresh leaves behind, written as one transaction.
struct NewSession {
    RefreshRecord token;
    std::int64_t now = 0;
    std::int64_t graceSeconds = 0;  // used tokens are kept this long, so a retried refresh still finds them
    std::int64_t maxTokens = 0;     // the user's newest tokens kept, the new one included
    std::vector<CounterChange> counters;  // made with it, whether the counters are held or not
};

// A refresh: the token presented and the one that takes its place.
struct TokenRotation {
    std::string tokenHash;
    std::string successorHash;
    std::int64_t now = 0;
    std::int64_t graceSeconds = 0;      // a used token still answers this long after its first use
    std::int64_t successorSeconds = 0;  // the successor's lifetime, from the first use
    std::int64_t maxTokens = 0;         // the user's newest tokens kept, the successor included
};

// A withdrawal request the operator has paid. The ledger is a table of its own, outside the
// tree, so no path of the tree (and no player) reaches it.
struct PaidRequest {
    std::string userId;
    std::string email;  // whom the operator paid, as known at payment
    std::string name;
    std::string requestJson;  // the request's value as it stood when it was moved
    std::optional<std::int64_t> writtenAt;
    std::int64_t paidAt = 0;
};

// Who a tree write belongs to: the account must still exist, and the bytes (keys and leaves)
// stored at or below `areaKey` may grow only while they stay within `quotaBytes`.
struct TreeOwner {
    std::string userId;
    std::string areaKey;
    std::int64_t quotaBytes = 0;
};

// A subtree whose bytes count in the usage of the area `areaKey` (as a TreeOwner's do).
struct AreaPath {
    TreePath path;
    std::string areaKey;
};

inline Error QuotaExceeded(std::int64_t quotaBytes) {
    return MakeError(ErrorCode::QuotaExceeded, "the user's stored data would exceed the quota of " +
                                                   std::to_string(quotaBytes) + " bytes");
}

// Everything the service keeps lives behind this interface, so several servers can share one
// database. Implementations are safe to call from any number of threads; each thread works
// on a connection of its own.
//
// It stores and makes generic atomic changes: counters with windows and holds, an area's byte
// usage kept under a bound. What those mean (attempt limits and lock-outs in attempt_limits.h,
// the user's area and quota in tree_service.h) is decided above it, once for every storage.
// Each call is one atomic step, and one round trip (one statement or function call) on a
// storage reached over a socket.
class Storage {
public:
    virtual ~Storage() = default;

    virtual Status Ping() = 0;

    // Fails with EmailAlreadyInUse when the e-mail address is taken.
    virtual Status InsertAccount(const AccountRecord& account) = 0;
    virtual Result<std::optional<AccountRecord>> FindAccountByEmail(const std::string& email) = 0;
    virtual Result<std::optional<AccountRecord>> FindAccountById(const std::string& id) = 0;
    virtual Status UpdateDisplayName(const std::string& id, const std::string& displayName) = 0;
    // Removes the account and its refresh tokens; its ID tokens can then write nothing more.
    virtual Status DeleteAccount(const std::string& id) = 0;

    // Stores the session's refresh token and makes its counter changes; drops the user's tokens that
    // are expired, used longer ago than the grace, or beyond the newest `maxTokens`.
    virtual Status StoreSession(const NewSession& session) = 0;
    // Returns the token as it stood before this use. On its first use marks it used at `now` and
    // stores its successor (dropping the user's tokens as StoreSession does) in one transaction,
    // so a successor is kept exactly when its token is spent, whenever the process dies. A token
    // already used is returned, with its first use time and storing nothing, only within the
    // grace of that use. Nothing for a token unknown, expired, past its grace or whose account is gone.
    virtual Result<std::optional<RefreshRecord>> RotateRefreshToken(const TokenRotation& rotation) = 0;
    virtual Status RevokeRefreshToken(const std::string& tokenHash) = 0;

    // Counters live in storage, not in the process, so every server behind a balancer sees the
    // same counts and a restart does not lift a hold.
    // Makes every change, or none when one of the counters is held at `now`: answers 0, or the
    // latest time a hold that refused ends. One atomic step.
    virtual Result<std::int64_t> ChangeCountersUnlessHeld(const std::vector<CounterChange>& changes,
                                                          std::int64_t now) = 0;

    // Replaces the subtree at `path` by `rows` in one transaction. Ancestors that are not objects
    // stop being what they were, since the path now runs through them. With an owner: InvalidToken
    // when its account is gone, QuotaExceeded when the write would grow its area past the quota.
    virtual Status ReplaceSubtree(const TreePath& path, const std::vector<NodeRow>& rows,
                                  const std::optional<TreeOwner>& owner) = 0;
    Status ReplaceSubtree(const TreePath& path, const std::vector<NodeRow>& rows) {
        return ReplaceSubtree(path, rows, std::nullopt);
    }
    virtual Result<std::vector<NodeRow>> ReadSubtree(const TreePath& path) = 0;
    // The subtree when it holds at most `maxRows` rows, else nothing.
    virtual Result<std::optional<std::vector<NodeRow>>> ReadSmallSubtree(const TreePath& path,
                                                                         std::size_t maxRows) {
        auto rows = ReadSubtree(path);
        if (!rows) return rows.error();
        if (rows->size() > maxRows) return std::optional<std::vector<NodeRow>>();
        return std::optional(std::move(rows.value()));
    }
    // True when reads wait on nothing outside this process but its own files (an embedded
    // database), so a small one costs less run at once than handed to another thread.
    virtual bool ReadsAreLocal() const { return false; }
    // Between these two calls, the calling thread's reads may share one snapshot of the data
    // where that is cheaper than one each (an event loop answering what is ready at once). None
    // misses a write that was answered before the read began. Nothing on other storages.
    virtual void BeginSharedReads() {}
    virtual void EndSharedReads() {}
    // On storages reached over a socket, what opens a reader for one event loop: it connects
    // first, so it may block, and throws when it cannot. It holds nothing of the storage, so it
    // may outlive it. Empty on the others.
    using LoopReaderFactory = std::function<std::unique_ptr<LoopReader>()>;
    virtual LoopReaderFactory LoopReaders() { return {}; }

    // In one transaction: appends `paid` to the ledger with the value and last write time of the
    // subtree at `request`, and deletes that subtree, its bytes leaving its area's usage. Empty,
    // changing nothing, when nothing is there.
    virtual Result<std::optional<PaidRequest>> MovePaidRequest(const AreaPath& request, PaidRequest paid) = 0;
    // Oldest payment first.
    virtual Result<std::vector<PaidRequest>> ReadPaidRequests() = 0;

    // The coin ledger. Every change of one account's coins runs as one transaction, so parallel
    // credits and requests never count a coin twice. MovePaidRequest also marks the hold paid.
    // False, changing nothing, when a credit with the id is there already.
    virtual Result<bool> InsertCoinCredit(const CoinCredit& credit) = 0;
    virtual Result<CoinBalance> ReadCoinBalance(const std::string& userId) = 0;
    // Also forgets the user's sessions started before `forgetBeforeMillis`: one that old credits nothing.
    virtual Status OpenAdSession(const AdSessionRecord& session, std::int64_t forgetBeforeMillis) = 0;
    // Settles the session by JudgeAdFinish; a credit is one row of source "ad".
    virtual Result<AdVerdict> FinishAdSession(const AdFinishRequest& finish) = 0;
    // By JudgeHold, in one transaction: places the hold and replaces the subtree at `path` by
    // `rows` (as ReplaceSubtree does), or changes nothing.
    virtual Result<HoldOutcome> HoldAndWriteRequest(const PayoutHold& hold, const TreePath& path,
                                                    const std::vector<NodeRow>& rows, const TreeOwner& owner) = 0;
    // Deletes the waiting request at `request` of `userId` (its bytes leaving its area's usage)
    // and frees its hold. False, changing nothing, when no request waits.
    virtual Result<bool> RefuseRequest(const AreaPath& request, const std::string& userId) = 0;

    // Rooms and their event logs. False when the code is taken; the log starts with `events`.
    virtual Result<bool> InsertRoom(const RoomRecord& room, const std::vector<std::string>& events) = 0;
    virtual Result<std::optional<RoomRecord>> FindRoom(const std::string& code) = 0;
    // False, changing nothing, when the log no longer has `append.expectedEvents` events.
    virtual Result<bool> AppendRoomEvents(const RoomAppend& append) = 0;
    // Events numbered `from` and on, at most `limit`, in order.
    virtual Result<std::vector<std::string>> ReadRoomEvents(const std::string& code, std::int64_t from,
                                                            std::int64_t limit) = 0;
    // Codes of rooms in play whose last event is at or before `cutoffMillis`: seats whose time is up.
    virtual Result<std::vector<std::string>> RoomsIdleSince(std::int64_t cutoffMillis, std::int64_t limit) = 0;
    // When the room in play that has waited longest had its last event; none when no room is in play.
    virtual Result<std::optional<std::int64_t>> OldestRoomInPlayMillis() = 0;
    // Deletes rooms, with their logs, whose last event is before `cutoffMillis`; answers how many.
    virtual Result<std::int64_t> DeleteRoomsIdleBefore(std::int64_t cutoffMillis) = 0;
    // Storages shared by several processes tell each of them about appends; null when only this
    // process appends (the room service then tells its own waiters).
    virtual std::unique_ptr<RoomEventFeed> WatchRoomEvents(RoomEventHandler) { return nullptr; }
};

}  // namespace ludo::service
