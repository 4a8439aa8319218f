#pragma once

#include <string>

namespace ads {

// How a shown video ended, as the ad service reports it.
enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };

const char* ResultName(ShowResult result);

// Receives the ad service's notifications, always on the main thread.
class AdListener {
public:
    virtual ~AdListener() = default;
    virtual void OnAdReady(const std::string& /*placementId*/) {}
    virtual void OnAdError(const std::string& /*message*/) {}
    virtual void OnAdStarted(const std::string& /*placementId*/) {}
    virtual void OnAdFinished(const std::string& /*placementId*/, ShowResult /*result*/) {}
};

// A rewarded-video ad service as the game uses it. A listener is told of every video from
// when it is added until it is removed; a listener must be removed before it goes.
class AdService {
public:
    virtual ~AdService() = default;
    virtual void AddListener(AdListener& listener) = 0;
    virtual void RemoveListener(AdListener& listener) = 0;
    virtual void Initialize(const std::string& gameId) = 0;
    // Plays a video of the placement, or reports OnAdError and then OnAdFinished(failed).
    virtual void Show(const std::string& placementId) = 0;
};

}  // namespace ads
