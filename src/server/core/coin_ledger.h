#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "clock.h"
#include "coin_records.h"
#include "coin_settings.h"
#include "error.h"
#include "principal.h"
#include "storage.h"
#include "tree_path.h"
#include "tree_rows.h"

namespace ludo::service {

// The refusal of a request for more coins than the ledger confirms; the game shows it as it is.
std::string NotConfirmedMessage(std::int64_t confirmed);
// The count such a refusal names; empty for any other text.
std::optional<std::int64_t> ConfirmedCoinsIn(std::string_view message);

// {"confirmed","held","paid"}: what the player may still ask for, what waits, what was paid.
nlohmann::json BalanceJson(const CoinBalance& balance);

// An ad network's server-to-server reward callback, as its body's members carry it.
struct RewardCallback {
    std::string transaction;  // the network's id of the reward: credited once
    std::string user;         // the player's user id, which the game gave the network
    std::int64_t amount = 0;  // coins
    std::int64_t timestamp = 0;  // Unix seconds when the network signed it
    std::string signature;    // hex HMAC-SHA256 of RewardCallbackMessage under the callback key
};
// What is signed: the four members, each on a line of its own, in this order.
std::string RewardCallbackMessage(const RewardCallback& callback);

// The server's word on coins: credits from videos it saw, from an ad network's callbacks and from
// the operator; withdrawal requests checked against the balance and held until settled.
class CoinLedger {
public:
    CoinLedger(Storage& storage, const Clock& clock, CoinSettings settings)
        : storage_(storage), clock_(clock), settings_(std::move(settings)) {}

    const CoinSettings& settings() const { return settings_; }

    // A house video starts: answers the session's id.
    Result<std::string> OpenAdSession(const Principal& who, std::string_view placement);
    // It ended watched: 10 coins when the session is the player's own, open, and at least a
    // video's length old, within the hourly limit. Answers the balance after it.
    Result<CoinBalance> FinishAdSession(const Principal& who, std::string_view sessionId);
    Result<CoinBalance> Balance(const Principal& who);

    // The operator's: a credit by hand with its reason, and any account's balance.
    Result<CoinBalance> Grant(const std::string& userId, std::int64_t amount, std::string_view reason);
    Result<CoinBalance> BalanceOf(const std::string& userId);

    // A signed reward: credited once per transaction; true when this call credited it, false
    // for a transaction credited before. BadSignature when forged or stale, NotFound without callbacks.
    Result<bool> Reward(const RewardCallback& callback);

    // Whether a write at `path` may touch a withdrawal request, which then goes through WriteGoverned.
    bool Governs(const TreePath& path) const;
    // `submitId` names one submit of the game; empty, the server makes one up (a retry then cannot
    // be told from a new request, and is refused while the first waits).
    Status WriteGoverned(const Principal& who, const TreePath& path, const nlohmann::json& value,
                         const std::vector<NodeRow>& rows, const TreeOwner& owner, std::string_view submitId);

private:
    Status WriteRequest(const TreePath& path, const nlohmann::json& value, const std::vector<NodeRow>& rows,
                        const TreeOwner& owner, std::string_view submitId);
    Result<bool> RequestWaits(const std::string& userId);

    Storage& storage_;
    const Clock& clock_;
    CoinSettings settings_;
};

}  // namespace ludo::service
