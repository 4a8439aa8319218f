#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "server/core/storage.h"

namespace ludo::testing {

// A storage as a process sees it when it is killed: the call numbered `lastCall` (from 1) reaches
// the real storage and does its work there, but its answer is lost; every call after it fails
// without reaching it. A fresh service over the same real storage is the process started again.
class CrashingStorage final : public service::Storage {
public:
    CrashingStorage(service::Storage& real, int lastCall) : real_(real), lastCall_(lastCall) {}

    // Whether the crash has happened, i.e. the call that lost its answer was made.
    bool crashed() const;

    service::Status Ping() override;
    service::Status InsertAccount(const service::AccountRecord& account) override;
    service::Result<std::optional<service::AccountRecord>> FindAccountByEmail(const std::string& email) override;
    service::Result<std::optional<service::AccountRecord>> FindAccountById(const std::string& id) override;
    service::Status UpdateDisplayName(const std::string& id, const std::string& displayName) override;
    service::Status DeleteAccount(const std::string& id) override;
    service::Status StoreSession(const service::NewSession& session) override;
    service::Result<std::optional<service::RefreshRecord>> RotateRefreshToken(
        const service::TokenRotation& rotation) override;
    service::Status RevokeRefreshToken(const std::string& tokenHash) override;
    service::Result<std::int64_t> ChangeCountersUnlessHeld(const std::vector<service::CounterChange>& changes,
                                                           std::int64_t now) override;
    using service::Storage::ReplaceSubtree;
    service::Status ReplaceSubtree(const service::TreePath& path, const std::vector<service::NodeRow>& rows,
                                   const std::optional<service::TreeOwner>& owner) override;
    service::Result<std::vector<service::NodeRow>> ReadSubtree(const service::TreePath& path) override;
    service::Result<std::optional<std::vector<service::NodeRow>>> ReadSmallSubtree(const service::TreePath& path,
                                                                                   std::size_t maxRows) override;
    service::Result<std::optional<service::PaidRequest>> MovePaidRequest(const service::AreaPath& request,
                                                                         service::PaidRequest paid) override;
    service::Result<std::vector<service::PaidRequest>> ReadPaidRequests() override;
    service::Result<bool> InsertRoom(const service::RoomRecord& room, const std::vector<std::string>& events) override;
    service::Result<std::optional<service::RoomRecord>> FindRoom(const std::string& code) override;
    service::Result<bool> AppendRoomEvents(const service::RoomAppend& append) override;
    service::Result<std::vector<std::string>> ReadRoomEvents(const std::string& code, std::int64_t from,
                                                             std::int64_t limit) override;
    service::Result<std::vector<std::string>> RoomsIdleSince(std::int64_t cutoffMillis, std::int64_t limit) override;
    service::Result<std::optional<std::int64_t>> OldestRoomInPlayMillis() override;
    service::Result<std::int64_t> DeleteRoomsIdleBefore(std::int64_t cutoffMillis) override;
    service::Result<bool> InsertCoinCredit(const service::CoinCredit& credit) override;
    service::Result<service::CoinBalance> ReadCoinBalance(const std::string& userId) override;
    service::Status OpenAdSession(const service::AdSessionRecord& session, std::int64_t forgetBeforeMillis) override;
    service::Result<service::AdVerdict> FinishAdSession(const service::AdFinishRequest& finish) override;
    service::Result<service::HoldOutcome> HoldAndWriteRequest(const service::PayoutHold& hold,
                                                              const service::TreePath& path,
                                                              const std::vector<service::NodeRow>& rows,
                                                              const service::TreeOwner& owner) override;
    service::Result<bool> RefuseRequest(const service::AreaPath& request, const std::string& userId) override;

private:
    // Runs `call` on the real storage while the process lives; answers what a dead one would.
    template <class Call>
    auto Forward(Call call) -> decltype(call(std::declval<service::Storage&>()));

    service::Storage& real_;
    const int lastCall_;
    mutable std::mutex mutex_;
    int calls_ = 0;
};

}  // namespace ludo::testing
