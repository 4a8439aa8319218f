/*
 * Builds the account, tree, room and coin services over one storage that this object owns, and
 * hands out references to them. Callers work through those references, so none may be used after
 * the Service is gone.
 */
#pragma once

#include <memory>

#include "account_service.h"
#include "clock.h"
#include "coin_ledger.h"
#include "password_hasher.h"
#include "room_service.h"
#include "service_settings.h"
#include "storage.h"
#include "tree_service.h"

namespace ludo::service {

// The whole service core over one storage: what the HTTP server and the in-app embedded mode share.
class Service {
public:
    Service(std::unique_ptr<Storage> storage, const Clock& clock, ServiceSettings settings,
            PasswordHasher& hasher = InProcessHasher())
        : storage_(std::move(storage)),
          accounts_(*storage_, clock, settings, hasher),
          tree_(*storage_, clock, settings.maxValueBytes, settings.quotaBytes),
          rooms_(*storage_, accounts_, clock, settings.rooms),
          coins_(*storage_, clock, settings.coins) {
        // Done in the body because coins_ is declared after tree_ and exists only once the
        // initialisers have run.
        if (settings.coins.ledger) tree_.GovernRequestsBy(&coins_);
    }

    AccountService& accounts() { return accounts_; }
    TreeService& tree() { return tree_; }
    RoomService& rooms() { return rooms_; }
    CoinLedger& coins() { return coins_; }
    Storage& storage() { return *storage_; }

private:
    // Must stay first: members are built in this order and destroyed in reverse, and the four
    // below are built from *storage_.
    std::unique_ptr<Storage> storage_;
    AccountService accounts_;
    TreeService tree_;
    RoomService rooms_;
    CoinLedger coins_;
};

}  // namespace ludo::service
