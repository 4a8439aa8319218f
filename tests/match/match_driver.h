#pragma once

#include <algorithm>
#include <functional>
#include <random>
#include <utility>

#include "match_fixture.h"

namespace match::testing {

// Plays whole matches as people who tap the die when it is ready and a random offered
// token when there is a choice; the computer plays its own turns.
class MatchDriver {
public:
    // `frameSeconds`: the frame length; coarser frames keep every wait's order (each
    // routine still resumes in the first frame at or after its deadline) for less work.
    explicit MatchDriver(std::int32_t mode, double frameSeconds = kFrame)
        : harness_(mode), frameSeconds_(frameSeconds) {}

    MatchHarness& harness() { return harness_; }

    // Looks at the match after every frame whose number is a multiple of `frames` as well:
    // those frames are run, never passed over.
    void ObserveEvery(long frames, std::function<void()> onFrame) {
        observeEvery_ = frames;
        onFrame_ = std::move(onFrame);
    }

    // Starts a new match with its own seed, as playing again does.
    void NewMatch(unsigned seed) {
        harness_.engine().SeedRandom(seed);
        picks_.seed(seed);
        harness_.engine().LoadScene("Ludo");
        harness_.Frames(2);  // loaded at the end of the first, started in the second
    }

    // Plays until the end-of-match screen shows; `onTurn` runs at every turn start. False
    // when the match did not end within `maxFrames`.
    // Frames in which nothing can change are passed over (unless the engine's skipping is
    // off): what the players look at stays as it was through them.
    bool PlayToEnd(const std::function<void()>& onTurn, long maxFrames = 200000) {
        auto& h = harness_;
        GameManager& g = h.gm();  // the match scene stays for the whole match
        bool wasReady = false;
        for (long frame = 0; frame < maxFrames;) {
            if (g.MatchCompletedScreen->activeInHierarchy()) return true;
            if (onTurn) {  // the die's readiness is looked up only for someone who asks
                const bool ready = h.DieReady();
                if (ready && !wasReady) onTurn();
                wasReady = ready;
            }
            if (auto* choice = RandomOffer(g)) h.engine().Tap(*choice);
            else if (g.diceRollButton->AcceptsTap()) h.engine().Tap(g.diceRollButton->gameObject());
            // Nothing that they look at changes in the frames passed over: the next frame
            // they would act after is the real one that follows.
            long limit = maxFrames - frame - 1;
            const long now = h.engine().frameCount();
            if (observeEvery_ > 0) limit = std::min(limit, observeEvery_ - 1 - now % observeEvery_);
            const long skipped = h.engine().SkipIdleFrames(frameSeconds_, limit);
            h.engine().RunFrame(frameSeconds_);
            frame += skipped + 1;
            frames_ += skipped + 1;
            ++framesRun_;
            if (observeEvery_ > 0 && h.engine().frameCount() % observeEvery_ == 0) onFrame_();
        }
        return false;
    }

    long frames() const { return frames_; }
    // The frames actually run, the rest having been passed over.
    long framesRun() const { return framesRun_; }

private:
    engine::GameObject* RandomOffer(GameManager& g) {
        // An offer shows its markers, and none shows without a change of activity: while
        // none has changed since the markers were last seen hidden, there is nothing to look at.
        const auto& e = harness_.engine();
        const std::pair<long, std::uint64_t> now{e.sceneLoads(), e.activeScene()->activityVersion()};
        if (now == noMarkerAt_) return nullptr;
        offered_.clear();
        bool marked = false;
        for (Colour c : kColours)
            for (const auto& t : g.of(c).tokens) {
                if (!t.border->activeInHierarchy()) continue;
                marked = true;
                if (t.button->AcceptsTap()) offered_.push_back(&t.button->gameObject());
            }
        if (!marked) noMarkerAt_ = now;
        if (offered_.empty()) return nullptr;
        return offered_[std::uniform_int_distribution<std::size_t>(0, offered_.size() - 1)(picks_)];
    }

    MatchHarness harness_;
    double frameSeconds_;
    std::mt19937 picks_;
    std::vector<engine::GameObject*> offered_;
    std::pair<long, std::uint64_t> noMarkerAt_{-1, 0};  // scene load and activity version
    long observeEvery_ = 0;
    std::function<void()> onFrame_;
    long frames_ = 0;
    long framesRun_ = 0;
};

}  // namespace match::testing
