/*
 * Checks the built-in video player by counting engine frames and by the exact order of the
 * notifications it sends. The fixture registers two empty scenes, loads one and attaches a
 * Recorder, which turns each notification into a line of text. Tests call Initialize before Show,
 * since a show without it fails, and then advance frames to play, skip or end the video.
 */
#include <gtest/gtest.h>

#include "platform/ads/house_ads.h"
#include "support/engine_fixture.h"

namespace {

using ads::ShowResult;

// Writes down every notification, in order.
struct Recorder : ads::AdListener {
    std::vector<std::string> heard;
    void OnAdReady(const std::string& p) override { heard.push_back("ready " + p); }
    // The message is dropped, so the tests fix that an error comes and when, but not its wording.
    void OnAdError(const std::string&) override { heard.push_back("error"); }
    void OnAdStarted(const std::string& p) override { heard.push_back("started " + p); }
    void OnAdFinished(const std::string& p, ShowResult r) override {
        heard.push_back("finished " + p + " " + ads::ResultName(r));
    }
};

class HouseAdsTest : public testing_support::EngineTest {
protected:
    // The settings name the one placement that can play and its length of 3 seconds. The scenes
    // are empty, so the overlay has to come from the player itself.
    HouseAdsTest() : ads_(engine_, {"rewardedVideo", 3}, {}) {
        engine_.RegisterScene("Match", [](engine::Scene&) {});
        engine_.RegisterScene("Menu", [](engine::Scene&) {});
        engine_.LoadSceneNow("Match");
        ads_.AddListener(listener_);
    }
    // listener_ is declared after ads_ and so is destroyed first. Removing it here keeps ads_ from
    // holding a listener that is gone.
    ~HouseAdsTest() override { ads_.RemoveListener(listener_); }

    engine::GameObject* Overlay() { return engine_.Find("adOverlay"); }

    ads::HouseAds ads_;
    Recorder listener_;
};

TEST_F(HouseAdsTest, AVideoPlaysOnTheEngineClockToItsEnd) {
    ads_.Initialize("game");
    ads_.Show("rewardedVideo");
    ASSERT_NE(Overlay(), nullptr);
    EXPECT_TRUE(Overlay()->activeInHierarchy());
    // The engine runs 30 frames a second here, so 89 frames fall just short of the end and the
    // 90th reaches 3 s.
    Frames(89);  // 2.97 s of 3
    EXPECT_TRUE(ads_.playing());
    Frames(1);
    EXPECT_FALSE(ads_.playing());
    EXPECT_FALSE(Overlay()->activeInHierarchy());
    EXPECT_EQ(listener_.heard,
              (std::vector<std::string>{"ready rewardedVideo", "started rewardedVideo", "finished rewardedVideo finished"}));
}

TEST_F(HouseAdsTest, TheCloseButtonSkipsAndTheOverlayPlaysTheNextVideoToo) {
    ads_.Initialize("game");
    ads_.Show("rewardedVideo");
    // One second in, so the close button ends a video that is clearly unfinished.
    Frames(30);
    engine_.Tap(*engine_.Find("adCloseButton"));
    Frames(1);
    EXPECT_FALSE(ads_.playing());
    EXPECT_EQ(listener_.heard.back(), "finished rewardedVideo skipped");
    // The overlay is authored once per scene and plays again.
    ads_.Show("rewardedVideo");
    Frames(90);
    EXPECT_EQ(listener_.heard.back(), "finished rewardedVideo finished");
}

TEST_F(HouseAdsTest, AShowThatCannotPlayReportsAnErrorThenAFailure) {
    const struct {
        const char* name;
        std::function<void(ads::HouseAds&)> before;
        const char* placement;
    } cases[] = {
        {"not initialised", [](ads::HouseAds&) {}, "rewardedVideo"},
        {"another placement", [](ads::HouseAds& a) { a.Initialize("game"); }, "banner"},
        {"scripted failure",
         [](ads::HouseAds& a) {
             a.Initialize("game");
             a.FailNextShow();
         },
         "rewardedVideo"},
    };
    for (const auto& c : cases) {
        // A player of its own for each case, so that neither the initialisation nor a spent
        // failure carries over.
        ads::HouseAds ads(engine_, {"rewardedVideo", 3}, {});
        Recorder heard;
        // This runs before the listener is added, so the ready notice from Initialize goes unheard
        // and exactly two entries are left to compare.
        c.before(ads);
        ads.AddListener(heard);
        ads.Show(c.placement);
        EXPECT_EQ(heard.heard, (std::vector<std::string>{"error", std::string("finished ") + c.placement + " failed"}))
            << c.name;
        EXPECT_FALSE(ads.playing()) << c.name;
        ads.RemoveListener(heard);
    }
}

TEST_F(HouseAdsTest, ASecondShowWhileOneIsPlayingFailsAndLeavesTheFirstPlaying) {
    ads_.Initialize("game");
    ads_.FailNextShow();
    // Of the three shows, the first uses up the scripted failure, the second plays and the third
    // is refused because the second is still playing.
    ads_.Show("rewardedVideo");  // the scripted failure is spent on this one
    ads_.Show("rewardedVideo");
    ads_.Show("rewardedVideo");
    EXPECT_EQ(listener_.heard.back(), "finished rewardedVideo failed");
    EXPECT_TRUE(ads_.playing());
    Frames(90);
    // Exactly one finished entry means that the refused show neither restarted the video nor
    // queued another.
    EXPECT_EQ(std::count(listener_.heard.begin(), listener_.heard.end(), "finished rewardedVideo finished"), 1);
}

TEST_F(HouseAdsTest, AVideoEndsWithItsSceneAndTellsNobody) {
    ads_.Initialize("game");
    ads_.Show("rewardedVideo");
    ads_.RemoveListener(listener_);  // as the scene's listener does when the scene ends
    // The change of scene is carried out during the next frame, not in this call.
    engine_.LoadScene("Menu");
    Frames(1);
    EXPECT_FALSE(ads_.playing());
    EXPECT_EQ(listener_.heard.back(), "started rewardedVideo");
    ads_.AddListener(listener_);
    // The player must still work after losing its scene in the middle of a video, without a second
    // Initialize.
    ads_.Show("rewardedVideo");
    ASSERT_NE(Overlay(), nullptr) << "the new scene gets an overlay of its own";
    EXPECT_TRUE(Overlay()->activeInHierarchy());
}

}  // namespace
