#pragma once

#include <memory>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/online_client/online_client.h"

namespace online {

// Tells a service that keeps a coin ledger which rewarded videos the player watched, so that it
// can credit them: a session opened when a video starts, finished when it ends watched. The
// device's own count is kept as before; this only lets the server vouch for it.
class AdSessionReport {
public:
    // A video started: asks the service for a session.
    void Started(online_client::OnlineClient& client, engine::Engine& engine, const std::string& placement);
    // The video ended watched: finishes the session once the service's answer has come and as
    // long as the video ran has passed since, so the service, which counts from when it opened
    // the session, never sees the video cut short by the network's delays.
    // `owner` runs it as its routine; a skipped or failed video reports nothing.
    void Watched(engine::Component& owner, online_client::OnlineClient& client);

private:
    struct Opening {
        online_client::PendingPtr<std::string> session;
        double startedAt = 0;
        double answeredAt = 0;
    };
    static engine::Routine finishAdSession(std::shared_ptr<Opening> opening, online_client::OnlineClient* client,
                                           engine::Engine* engine, double ranFor);

    std::shared_ptr<Opening> opening_;
};

}  // namespace online
