#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ad_service.h"
#include "house_ad_player.h"

namespace ads {

struct HouseAdSettings {
    std::string placementId = "rewardedVideo";  // the one placement served
    double seconds = 15;                        // length of a video
};

// Rewarded videos that need no network: the game's own promotional clip, played full screen
// over the live scene on the engine clock. Notifications reach the listeners at once, on the
// main thread.
class HouseAds final : public AdService {
public:
    HouseAds(engine::Engine& engine, HouseAdSettings settings, ClipAuthor clip);
    ~HouseAds() override;
    HouseAds(const HouseAds&) = delete;
    HouseAds& operator=(const HouseAds&) = delete;

    void AddListener(AdListener& listener) override;
    void RemoveListener(AdListener& listener) override;
    void Initialize(const std::string& gameId) override;
    void Show(const std::string& placementId) override;

    // The next show fails, as a network's would (the scripted mode's `ad fail`).
    void FailNextShow() { failNext_ = true; }
    bool playing() const { return player_ != nullptr; }

private:
    void Refuse(const std::string& placementId, const std::string& why);
    void Ended(const std::string& placementId, std::optional<ShowResult> result);
    template <class F>
    void Notify(F&& tell);

    engine::Engine& engine_;
    HouseAdSettings settings_;
    ClipAuthor clip_;
    std::vector<AdListener*> listeners_;
    std::optional<std::string> gameId_;
    HouseAdPlayer* player_ = nullptr;     // its player, while it plays
    bool failNext_ = false;
};

}  // namespace ads
