/*
 * Passes storage calls on to another storage until a chosen call number, then cuts the caller off.
 * Each override wraps its arguments in a lambda and hands it to Forward, which numbers the call
 * and decides by that number whether the real storage runs and whether its answer comes back. One
 * counter serves all the overrides, so pings and reads use up numbers just as writes do. The
 * counter never goes back, so once the cut-off is reached the object stays dead.
 */
#include "crashing_storage.h"

namespace ludo::testing {

using namespace service;

// The number is taken before the real storage is called, so this can turn true while the last call
// is still at work there. With lastCall_ = 3 it is false after two calls and true once the third
// is numbered; with lastCall_ = 0 it is true from the start.
bool CrashingStorage::crashed() const {
    std::lock_guard lock(mutex_);
    return calls_ >= lastCall_;
}

// The return type is whatever the lambda returns, so one body serves both Status and Result
// methods; each such type must be constructible from what MakeError returns. The template can be
// defined here because its callers are all in this source file.
template <class Call>
auto CrashingStorage::Forward(Call call) -> decltype(call(std::declval<Storage&>())) {
    int number = 0;
    {
        // The lock covers only the numbering. Two threads can't draw the same number, so at most
        // one call is the last one, while the real calls run outside the lock and may overlap.
        std::lock_guard lock(mutex_);
        number = ++calls_;
    }
    // A call numbered before the last one returns its true answer even if it finishes after the
    // crash.
    if (number < lastCall_) return call(real_);
    // The answer is dropped whether it was success or failure, and control falls through to the
    // error. With lastCall_ = 3, calls 1 and 2 return normally, call 3 does its work but reports
    // StorageFailure, and call 4 reports it without touching real_.
    if (number == lastCall_) (void)call(real_);
    return MakeError(ErrorCode::StorageFailure, "the process was killed");
}

Status CrashingStorage::Ping() {
    // Capturing by reference is sound here and below, because Forward runs the lambda at most once
    // and before it returns.
    return Forward([&](Storage& s) { return s.Ping(); });
}
Status CrashingStorage::InsertAccount(const AccountRecord& account) {
    return Forward([&](Storage& s) { return s.InsertAccount(account); });
}
// A call cut off by the crash gives a failed Result, not an empty optional, so the caller can tell
// it from an account that was not found.
Result<std::optional<AccountRecord>> CrashingStorage::FindAccountByEmail(const std::string& email) {
    return Forward([&](Storage& s) { return s.FindAccountByEmail(email); });
}
Result<std::optional<AccountRecord>> CrashingStorage::FindAccountById(const std::string& id) {
    return Forward([&](Storage& s) { return s.FindAccountById(id); });
}
Status CrashingStorage::UpdateDisplayName(const std::string& id, const std::string& displayName) {
    return Forward([&](Storage& s) { return s.UpdateDisplayName(id, displayName); });
}
Status CrashingStorage::DeleteAccount(const std::string& id) {
    return Forward([&](Storage& s) { return s.DeleteAccount(id); });
}
Status CrashingStorage::StoreSession(const NewSession& session) {
    return Forward([&](Storage& s) { return s.StoreSession(session); });
}
// When this is the last call, the caller sees a failure although the real storage has already
// handled the rotation, so a retry after a restart meets whatever state that left.
Result<std::optional<RefreshRecord>> CrashingStorage::RotateRefreshToken(const TokenRotation& rotation) {
    return Forward([&](Storage& s) { return s.RotateRefreshToken(rotation); });
}
Status CrashingStorage::RevokeRefreshToken(const std::string& tokenHash) {
    return Forward([&](Storage& s) { return s.RevokeRefreshToken(tokenHash); });
}
Result<std::int64_t> CrashingStorage::ChangeCountersUnlessHeld(const std::vector<CounterChange>& changes,
                                                               std::int64_t now) {
    return Forward([&](Storage& s) { return s.ChangeCountersUnlessHeld(changes, now); });
}
// The class also has a using declaration for this name, since declaring this override alone would
// hide the base's other overloads from callers that hold a CrashingStorage.
Status CrashingStorage::ReplaceSubtree(const TreePath& path, const std::vector<NodeRow>& rows,
                                       const std::optional<TreeOwner>& owner) {
    return Forward([&](Storage& s) { return s.ReplaceSubtree(path, rows, owner); });
}
Result<std::vector<NodeRow>> CrashingStorage::ReadSubtree(const TreePath& path) {
    return Forward([&](Storage& s) { return s.ReadSubtree(path); });
}
Result<std::optional<std::vector<NodeRow>>> CrashingStorage::ReadSmallSubtree(const TreePath& path,
                                                                              std::size_t maxRows) {
    return Forward([&](Storage& s) { return s.ReadSmallSubtree(path, maxRows); });
}
Result<std::optional<PaidRequest>> CrashingStorage::MovePaidRequest(const AreaPath& request, PaidRequest paid) {
    return Forward([&](Storage& s) { return s.MovePaidRequest(request, paid); });
}
Result<std::vector<PaidRequest>> CrashingStorage::ReadPaidRequests() {
    return Forward([&](Storage& s) { return s.ReadPaidRequests(); });
}
// False is an answer from the real storage; the crash shows up as a failed Result instead.
Result<bool> CrashingStorage::InsertRoom(const RoomRecord& room, const std::vector<std::string>& events) {
    return Forward([&](Storage& s) { return s.InsertRoom(room, events); });
}
Result<std::optional<RoomRecord>> CrashingStorage::FindRoom(const std::string& code) {
    return Forward([&](Storage& s) { return s.FindRoom(code); });
}
Result<bool> CrashingStorage::AppendRoomEvents(const RoomAppend& append) {
    return Forward([&](Storage& s) { return s.AppendRoomEvents(append); });
}
Result<std::vector<std::string>> CrashingStorage::ReadRoomEvents(const std::string& code, std::int64_t from,
                                                                 std::int64_t limit) {
    return Forward([&](Storage& s) { return s.ReadRoomEvents(code, from, limit); });
}
Result<std::vector<std::string>> CrashingStorage::RoomsIdleSince(std::int64_t cutoffMillis, std::int64_t limit) {
    return Forward([&](Storage& s) { return s.RoomsIdleSince(cutoffMillis, limit); });
}
Result<std::optional<std::int64_t>> CrashingStorage::OldestRoomInPlayMillis() {
    return Forward([&](Storage& s) { return s.OldestRoomInPlayMillis(); });
}
Result<std::int64_t> CrashingStorage::DeleteRoomsIdleBefore(std::int64_t cutoffMillis) {
    return Forward([&](Storage& s) { return s.DeleteRoomsIdleBefore(cutoffMillis); });
}

Result<bool> CrashingStorage::InsertCoinCredit(const CoinCredit& credit) {
    return Forward([&](Storage& s) { return s.InsertCoinCredit(credit); });
}
Result<CoinBalance> CrashingStorage::ReadCoinBalance(const std::string& userId) {
    return Forward([&](Storage& s) { return s.ReadCoinBalance(userId); });
}
Status CrashingStorage::OpenAdSession(const AdSessionRecord& session, std::int64_t forgetBeforeMillis) {
    return Forward([&](Storage& s) { return s.OpenAdSession(session, forgetBeforeMillis); });
}
Result<AdVerdict> CrashingStorage::FinishAdSession(const AdFinishRequest& finish) {
    return Forward([&](Storage& s) { return s.FinishAdSession(finish); });
}
// The hold and the rows travel in one storage call and so take one number, which means this
// wrapper can't place a crash between them.
Result<HoldOutcome> CrashingStorage::HoldAndWriteRequest(const PayoutHold& hold, const TreePath& path,
                                                         const std::vector<NodeRow>& rows, const TreeOwner& owner) {
    return Forward([&](Storage& s) { return s.HoldAndWriteRequest(hold, path, rows, owner); });
}
Result<bool> CrashingStorage::RefuseRequest(const AreaPath& request, const std::string& userId) {
    return Forward([&](Storage& s) { return s.RefuseRequest(request, userId); });
}

}  // namespace ludo::testing
