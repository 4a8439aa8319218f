/*
 * Plays a timed full-screen video over a scene and reports how it ended. In builds the overlay
 * once, hidden; Play keeps the handler, shows the overlay and starts a routine that moves the
 * clip, countdown and progress bar on every frame. Time running out, the close button and the
 * scene's end all lead to End, which takes the handler away before calling it. A set handler is
 * what counts as playing, and generation_ tells routines of earlier videos to stop.
 */
#include "house_ad_player.h"

#include <algorithm>
#include <cmath>
#include "words/language.h"

namespace ads {

namespace {

constexpr const char* kPlayerName = "adPlayer";
constexpr float kWidth = 720;
constexpr float kHeight = 1280;
constexpr int kLayer = 1000;  // above anything a scene authors
constexpr float kTrackWidth = 600;
constexpr float kTrackY = 1150;
// A frame's time is a sum of frame lengths; this keeps 15 s from ending a frame late.
constexpr double kTimeTolerance = 1e-6;

constexpr engine::Color kScreen{14, 18, 34, 255};
constexpr engine::Color kChrome{250, 248, 240, 255};
constexpr engine::Color kTrack{70, 76, 100, 255};
constexpr engine::Color kFill{240, 190, 30, 255};
constexpr engine::Color kDark{20, 20, 20, 255};

engine::GameObject& Box(engine::Scene& scene, const char* name, engine::GameObject& parent, float x, float y, float w,
                        float h, engine::Shape shape, engine::Color fill, int layer) {
    auto& o = scene.CreateObject(name, &parent);
    o.SetPosition({x, y, 0});
    o.size = {w, h};
    o.appearance.shape = shape;
    o.appearance.fill = fill;
    o.appearance.layer = layer;
    return o;
}

}  // namespace

// The player is found again by its object's name, so `clip` counts only on the call that creates
// it; later calls ignore it.
HouseAdPlayer& HouseAdPlayer::In(engine::Scene& scene, const ClipAuthor& clip) {
    if (auto* holder = scene.Find(kPlayerName))
        if (auto* player = holder->GetComponent<HouseAdPlayer>()) return *player;
    auto& player = scene.CreateObject(kPlayerName).AddComponent<HouseAdPlayer>();
    player.Author(scene, clip);
    return player;
}

void HouseAdPlayer::Author(engine::Scene& scene, const ClipAuthor& clip) {
    auto& screen = scene.CreateObject("adOverlay");
    screen.SetPosition({kWidth / 2, kHeight / 2, 0});
    screen.size = {kWidth, kHeight};
    screen.appearance.shape = engine::Shape::Rect;
    screen.appearance.fill = kScreen;
    screen.appearance.layer = kLayer;
    overlay_ = &screen;

    auto& badge = Box(scene, "adBadge", screen, 64, 60, 76, 44, engine::Shape::RoundedRect, kFill, kLayer + 50);
    badge.appearance.cornerRadius = 10;
    badge.appearance.text = words::Say("Ad");
    badge.appearance.textSize = 26;
    badge.appearance.bold = true;
    badge.appearance.textColor = kDark;

    auto& close = Box(scene, "adCloseButton", screen, 648, 60, 88, 88, engine::Shape::Circle, kTrack, kLayer + 50);
    close.appearance.stroke = kChrome;
    close.appearance.strokeWidth = 3;
    close.appearance.text = std::string("X");  // a plain literal trips GCC 12's false -Wrestrict at -O3
    close.appearance.textSize = 34;
    close.appearance.bold = true;
    close.appearance.textColor = kChrome;
    close.AddComponent<engine::Button>().AddListener([this] { Close(); });

    auto& countdown = scene.CreateObject("adCountdown", &screen);
    countdown.SetPosition({kWidth / 2, 60, 0});
    countdown.size = {360, 50};
    countdown.appearance.textSize = 28;
    countdown.appearance.textColor = kChrome;
    countdown.appearance.layer = kLayer + 50;
    countdown_ = &countdown.AddComponent<engine::Label>();

    Box(scene, "adProgressTrack", screen, kWidth / 2, kTrackY, kTrackWidth, 16, engine::Shape::RoundedRect, kTrack,
        kLayer + 50)
        .appearance.cornerRadius = 8;
    progressFill_ = &Box(scene, "adProgress", screen, kWidth / 2, kTrackY, kTrackWidth, 16, engine::Shape::RoundedRect,
                         kFill, kLayer + 51);
    progressFill_->appearance.cornerRadius = 8;

    auto& stage = scene.CreateObject("adClip", &screen);
    stage.SetPosition({kWidth / 2, kHeight / 2, 0});
    stage.size = {kWidth, kHeight};
    // The clip draws from layer 1010 up, over the screen at 1000, and has to stay below 1050,
    // where the controls start. Without a clip the animator stays empty and ShowProgress passes it
    // by.
    animate_ = clip ? clip(scene, stage, kLayer + 10) : ClipAnimator();
    screen.SetActive(false);
}

void HouseAdPlayer::Play(double seconds, EndHandler onEnd) {
    // `onEnd` must be callable: playing() reads its presence and End calls it without a check.
    onEnd_ = std::move(onEnd);
    startedAt_ = engine().time();
    seconds_ = seconds;
    overlay_->SetActive(true);
    StartRoutine("HouseAdPlayback", Playback(++generation_));
}

engine::Routine HouseAdPlayer::Playback(long generation) {
    while (generation == generation_) {
        const double elapsed = engine().time() - startedAt_;
        // Tested before ShowProgress, so a length of 0 ends here and is never divided by.
        if (elapsed >= seconds_ - kTimeTolerance) {
            End(ShowResult::Finished);
            co_return;
        }
        ShowProgress(elapsed);
        co_await engine::NextFrame();
    }
}

void HouseAdPlayer::ShowProgress(double elapsed) {
    const double fraction = std::clamp(elapsed / seconds_, 0.0, 1.0);
    // Never narrower than the bar's height of 16, which keeps the ends round at radius 8. The
    // position is the centre, so it moves with the width: 3.75 s of 15 gives 150 wide at x 135,
    // and the left edge stays at 60.
    const float width = std::max(16.0f, static_cast<float>(fraction) * kTrackWidth);
    progressFill_->size.width = width;
    progressFill_->SetPosition({kWidth / 2 - kTrackWidth / 2 + width / 2, kTrackY, 0});
    // Rounds up, so 11.25 s left shows 12; the tolerance keeps a hair over 10 from showing 11.
    const int left = static_cast<int>(std::ceil(seconds_ - elapsed - kTimeTolerance));
    countdown_->text = words::Say("Reward in {} s", {words::Number(std::max(left, 1))});
    if (animate_) animate_(elapsed);
}

void HouseAdPlayer::Close() {
    if (playing()) End(ShowResult::Skipped);
}

void HouseAdPlayer::OnDestroy() {
    if (playing()) End(std::nullopt);
}

void HouseAdPlayer::End(std::optional<ShowResult> result) {
    // Done before the handler runs: a Play inside it raises generation_ and shows the overlay
    // again, which these steps would undo if they came later.
    ++generation_;
    overlay_->SetActive(false);
    // The handler may start the next video at once.
    auto onEnd = std::move(onEnd_);
    // A moved-from function may still hold something; setting null makes playing() false for sure.
    onEnd_ = nullptr;
    onEnd(result);
}

}  // namespace ads
