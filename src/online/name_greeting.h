#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/engine/ui.h"
#include "platform/online/online_client.hpp"

namespace online {

// Greets the signed-in player in the match scene with the name stored in their record.
// Only the player's own node is read: the whole "Users" node would hand every player every
// other player's e-mail address and payout details.
class NameGreeting {
public:
    // Records `uid` and starts the one read; `nameText` keeps its text unless the record
    // holds a name. Nothing happens after the greeting has been destroyed.
    void Start(ludo::online::OnlineClient& client, std::string uid, engine::Label& nameText);

    const std::string& uid() const { return uid_; }

private:
    std::string uid_;
    // Expires with the owner, so a late answer finds nothing to write into.
    std::shared_ptr<engine::Label*> target_;
};

// The "name" member of a record's JSON text, if it has one.
std::optional<std::string> NameInRecord(const std::string& recordJson);

}  // namespace online
