#pragma once

#include <optional>
#include <string>

#include "platform/engine/scene.h"
#include "platform/engine/ui.h"
#include "platform/online_client/online_client.h"

namespace online {

// Greets the signed-in player in the match scene with the name stored in their record.
// Only the player's own node is read: the whole "Users" node would hand every player every
// other player's e-mail address and payout details.
class NameGreeting {
public:
    // Records `uid` and starts the one read; `nameText` (an object of `scene`) keeps its text
    // unless the record holds a name. An answer after the scene has gone is dropped.
    void Start(engine::Scene& scene, online_client::OnlineClient& client, std::string uid, engine::Label& nameText);

    const std::string& uid() const { return uid_; }

private:
    std::string uid_;
};

// The "name" member of a record's JSON text, if it has one.
std::optional<std::string> NameInRecord(const std::string& recordJson);

}  // namespace online
