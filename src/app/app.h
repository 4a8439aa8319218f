#pragma once

#include <memory>

#include "app_settings.h"
#include "match/match_journal.h"
#include "platform/ads/house_ads.h"
#include "platform/engine/engine.h"
#include "online/room_session.h"
#include "platform/online_client/fault_injecting_client.h"
#include "platform/online_client/room_client.h"
#include "authoring/scene_registry.h"

namespace app {

// The assembled game: the engine with every scene registered, and what the scenes need.
class App {
public:
    // Throws std::invalid_argument when the settings name no usable database.
    explicit App(const AppSettings& settings);
    ~App();

    engine::Engine& engine() { return *engine_; }
    // The online client as the scripted mode sees it: real, with failures it may stand in for.
    online_client::FaultInjectingClient& online() { return *online_; }
    ads::HouseAds& ads() { return *ads_; }
    match::MatchJournal& journal() { return *journal_; }
    // The room of the online match; it has no server to ask with an embedded database.
    online::RoomSession& rooms() { return *rooms_; }
    online_client::RoomClient* roomClient() { return roomClient_.get(); }
    // Loads the start screen; the loop (window or script) runs from there.
    void Begin();

private:
    authoring::SceneServices services_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<match::MatchJournal> journal_;
    std::unique_ptr<online_client::FaultInjectingClient> online_;
    std::unique_ptr<ads::HouseAds> ads_;
    std::unique_ptr<online_client::RoomClient> roomClient_;
    std::unique_ptr<online::RoomSession> rooms_;
};

}  // namespace app
