#pragma once

#include <memory>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/online/online_client.h"

namespace online {

// Tells a service that keeps a coin ledger which rewarded videos the player watched, so that it
// can credit them: a session opened when a video starts, finished when it ends watched. The
// device's own count is kept as before; this only lets the server vouch for it.
class AdSessionReport {
public:
    static constexpr double kVideoSeconds = 15;  // the house video's length, as the server counts it

    // A video started: asks the service for a session.
    void Started(ludo::online::OnlineClient& client, engine::Engine& engine, const std::string& placement);
    // The video ended watched: finishes the session once the service's answer has come and a
    // video's length has passed since, so the service never counts the video as cut short.
    // `owner` runs it as its routine; a skipped or failed video reports nothing.
    void Watched(engine::Component& owner, ludo::online::OnlineClient& client);

private:
    struct Opening {
        ludo::online::PendingPtr<std::string> session;
        double answeredAt = 0;
    };
    static engine::Routine finishAdSession(std::shared_ptr<Opening> opening, ludo::online::OnlineClient* client,
                                           engine::Engine* engine);

    std::shared_ptr<Opening> opening_;
};

}  // namespace online
