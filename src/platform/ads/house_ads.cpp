/*
 * Plays one house ad at a time over the active scene and tells the listeners how it went. Show
 * either refuses, which reports an error and then a Failed finish, or hands the clip to the
 * scene's player and reports the start. The player later calls back into Ended, which frees the
 * service for the next show; player_ is set only between the two.
 */
#include "house_ads.h"

#include <algorithm>

namespace ads {

HouseAds::HouseAds(engine::Engine& engine, HouseAdSettings settings, ClipAuthor clip)
    : engine_(engine), settings_(std::move(settings)), clip_(std::move(clip)) {}

HouseAds::~HouseAds() {
    // A video still on screen must not report to a service that is gone.
    if (player_) player_->Abandon();
}

void HouseAds::AddListener(AdListener& listener) {
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end()) listeners_.push_back(&listener);
}

void HouseAds::RemoveListener(AdListener& listener) { std::erase(listeners_, &listener); }

template <class F>
void HouseAds::Notify(F&& tell) {
    // A listener may remove itself, or another, while it is told.
    const auto listeners = listeners_;
    // The second lookup skips a listener removed during this round; one added during it waits for
    // the next notification.
    for (AdListener* listener : listeners)
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) tell(*listener);
}

void HouseAds::Initialize(const std::string& gameId) {
    if (gameId.empty()) {
        engine_.log().Warning("Rewarded videos are off: the ad service has no game id");
        Notify([](AdListener& l) { l.OnAdError("The ad service needs a game id"); });
        return;
    }
    gameId_ = gameId;
    Notify([this](AdListener& l) { l.OnAdReady(settings_.placementId); });
}

void HouseAds::Show(const std::string& placementId) {
    engine::Scene* scene = engine_.activeScene();
    if (!gameId_) return Refuse(placementId, "The ad service is not initialised");
    if (placementId != settings_.placementId) return Refuse(placementId, "No ad placement is named \"" + placementId + "\"");
    if (player_) return Refuse(placementId, "A video is already playing");
    if (!scene) return Refuse(placementId, "There is no screen to play the video on");
    // Checked last, so that a show refused for another reason does not use up the forced failure.
    if (std::exchange(failNext_, false)) return Refuse(placementId, "The video could not be played");

    player_ = &HouseAdPlayer::In(*scene, clip_);
    // The placement is captured by copy because the callback may run after Show's argument is
    // gone.
    player_->Play(settings_.seconds, [this, placementId](std::optional<ShowResult> result) {
        Ended(placementId, result);
    });
    Notify([&placementId](AdListener& l) { l.OnAdStarted(placementId); });
}

void HouseAds::Refuse(const std::string& placementId, const std::string& why) {
    engine_.log().Warning("Rewarded video not shown: " + why);
    Notify([&why](AdListener& l) { l.OnAdError(why); });
    Notify([&placementId](AdListener& l) { l.OnAdFinished(placementId, ShowResult::Failed); });
}

void HouseAds::Ended(const std::string& placementId, std::optional<ShowResult> result) {
    // Cleared before the listeners are told, so that one of them may call Show from OnAdFinished.
    player_ = nullptr;
    if (!result) {
        engine_.log().Info("Rewarded video " + placementId + " ended with its screen");
        return;
    }
    engine_.log().Info("Rewarded video " + placementId + " " + ResultName(*result));
    Notify([&placementId, result](AdListener& l) { l.OnAdFinished(placementId, *result); });
}

}  // namespace ads
