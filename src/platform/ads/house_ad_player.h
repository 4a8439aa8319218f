#pragma once

#include <functional>
#include <optional>

#include "ad_service.h"
#include "platform/engine/engine.h"

namespace ads {

// Moves a clip on: told the seconds since the video started, once a frame.
using ClipAnimator = std::function<void(double elapsed)>;
// Authors a clip's objects under `stage`, drawn from `layer` up, and returns what moves them.
using ClipAuthor = std::function<ClipAnimator(engine::Scene& scene, engine::GameObject& stage, int layer)>;

// The full-screen player of house ads in one scene: an opaque layer above everything the
// scene holds, so a tap never reaches what lies behind, with the clip, a countdown, a
// progress bar and the close button "adCloseButton". It plays on the engine clock.
class HouseAdPlayer : public engine::Component {
public:
    // How a video ended; empty when its scene ended first.
    using EndHandler = std::function<void(std::optional<ShowResult>)>;

    // The scene's player, authored over the scene on first use.
    static HouseAdPlayer& In(engine::Scene& scene, const ClipAuthor& clip);

    void Play(double seconds, EndHandler onEnd);
    bool playing() const { return static_cast<bool>(onEnd_); }
    // The close button: the video ends at once, skipped.
    void Close();
    // The video goes on to its end, reporting to nobody.
    void Abandon() { onEnd_ = [](std::optional<ShowResult>) {}; }

    void OnDestroy() override;

private:
    void Author(engine::Scene& scene, const ClipAuthor& clip);
    engine::Routine Playback(long generation);
    void ShowProgress(double elapsed);
    void End(std::optional<ShowResult> result);

    engine::GameObject* overlay_ = nullptr;
    engine::GameObject* progressFill_ = nullptr;
    engine::Label* countdown_ = nullptr;
    ClipAnimator animate_;
    EndHandler onEnd_;
    double startedAt_ = 0;
    double seconds_ = 0;
    // Tells a routine of an earlier video that it is over.
    long generation_ = 0;
};

}  // namespace ads
