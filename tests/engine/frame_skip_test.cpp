#include <gtest/gtest.h>

#include <functional>

#include "support/engine_fixture.h"

// A headless driver may pass over a frame only when nothing at all can change in it.
namespace {

using testing_support::EngineTest;

class Waiter : public engine::Component {
public:
    std::vector<long> resumedIn;
    engine::Routine WaitFor(double seconds) {
        co_await engine::Wait(seconds);
        resumedIn.push_back(engine().frameCount());
    }
    engine::Routine EveryFrame() {
        for (;;) co_await engine::NextFrame();
    }
    engine::Routine Until(const bool* flag) { co_await engine::WaitUntil([flag] { return *flag; }); }
};

// Changes something in every frame: frames must run for it.
class Counter : public engine::Component {
public:
    void Update() override { ++gameObject().size.width; }
};

// Answers only the Back key.
class BackWatcher : public engine::Component {
public:
    void Update() override {
        if (engine().BackPressed()) gameObject().SetActive(false);
    }
    bool IdleWithoutInput() const override { return true; }
};

class FrameSkipTest : public EngineTest {
protected:
    void SetUp() override {
        engine_.RegisterScene("A", [this](engine::Scene& s) {
            auto& o = s.CreateObject("holder");
            o.AddComponent<BackWatcher>();
            waiter_ = &o.AddComponent<Waiter>();
            auto& token = s.CreateObject("token");
            token.SetContact(engine::ContactArea{engine::ContactArea::Kind::Circle, 0, 0, 10, true});
            auto& hidden = s.CreateObject("hidden");
            hidden.AddComponent<Waiter>();
            hidden.SetActive(false);
        });
        engine_.LoadSceneNow("A");
        Frames(2);
    }
    long Skip(long limit = 100) { return engine_.SkipIdleFrames(kFrame, limit); }

    Waiter* waiter_ = nullptr;
};

TEST_F(FrameSkipTest, AnIdleSceneIsPassedOverUpToTheLimitAsIfEachFrameHadRun) {
    const double before = engine_.time();
    const long frames = engine_.frameCount();
    EXPECT_EQ(Skip(45), 45);
    double expected = before;
    for (int i = 0; i < 45; ++i) expected += kFrame;
    EXPECT_EQ(engine_.time(), expected);  // the same sums as running them, to the bit
    EXPECT_EQ(engine_.frameCount(), frames + 45);
}

TEST_F(FrameSkipTest, AWaitEndsInTheSameFrameWithFramesPassedOverOrRun) {
    waiter_->StartRoutine("wait", waiter_->WaitFor(0.8));
    const long start = engine_.frameCount();
    const long skipped = Skip();
    EXPECT_EQ(skipped, 23);  // the 24th frame is the one at 0.8 s
    Frames(1);
    ASSERT_EQ(waiter_->resumedIn, (std::vector<long>{start + 24}));
}

struct Busy {
    const char* what;
    std::function<void(engine::Engine&, Waiter&)> make;
};

class FrameSkipBusyTest : public FrameSkipTest, public ::testing::WithParamInterface<Busy> {};

bool flagNeverSet = false;

TEST_P(FrameSkipBusyTest, NoFrameIsPassedOver) {
    GetParam().make(engine_, *waiter_);
    EXPECT_EQ(Skip(), 0) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameSkipBusyTest,
    ::testing::Values(
        Busy{"a tap", [](engine::Engine& e, Waiter&) { e.Tap(*e.Find("holder")); }},
        Busy{"the Back key", [](engine::Engine& e, Waiter&) { e.PressBack(); }},
        Busy{"typed text", [](engine::Engine& e, Waiter&) { e.TypeText("x"); }},
        Busy{"a scene load", [](engine::Engine& e, Waiter&) { e.LoadScene("A"); }},
        Busy{"queued work", [](engine::Engine& e, Waiter&) { e.mainThread().Post([] {}); }},
        Busy{"a body that moved", [](engine::Engine& e, Waiter&) { e.Find("token")->SetPosition({5, 5, 0}); }},
        Busy{"a component to start", [](engine::Engine& e, Waiter&) { e.Find("hidden")->SetActive(true); }},
        Busy{"a component added", [](engine::Engine& e, Waiter&) { e.Find("holder")->AddComponent<Waiter>(); }},
        Busy{"an Update that changes things", [](engine::Engine& e, Waiter&) { e.Find("holder")->AddComponent<Counter>(); }},
        Busy{"a routine on the next frame", [](engine::Engine&, Waiter& w) { w.StartRoutine("f", w.EveryFrame()); }},
        Busy{"a routine on a condition", [](engine::Engine&, Waiter& w) { w.StartRoutine("u", w.Until(&flagNeverSet)); }},
        Busy{"a front end that draws every frame", [](engine::Engine& e, Waiter&) { e.onFrameEnd = [] {}; }},
        Busy{"skipping turned off", [](engine::Engine& e, Waiter&) { e.SetFrameSkipping(false); }}),
    [](const auto& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

TEST_F(FrameSkipTest, AnUpdateThatChangesThingsKeepsEveryFrameOnceItHasStarted) {
    engine_.Find("holder")->AddComponent<Counter>();
    Frames(3);
    EXPECT_EQ(Skip(), 0);
}

// What an Update notices after frames were passed over, it dates to the first of them: the
// frame in which it would have noticed it had every frame run; what changed after the
// passing over, this frame notices at its own time.
struct Noticed {
    const char* what;
    std::function<void(engine::Engine&)> between;  // after the passing over, before the frame
    bool atFirstPassedOver;
};

class NoticeTimeTest : public FrameSkipTest, public ::testing::WithParamInterface<Noticed> {};

TEST_P(NoticeTimeTest, TheNextFrameThatRunsDatesWhatItNotices) {
    Frames(1);
    EXPECT_EQ(engine_.noticeTime(), engine_.time()) << "no frame was passed over";
    const double firstPassedOver = engine_.time() + kFrame;
    ASSERT_EQ(Skip(10), 10);
    GetParam().between(engine_);
    Frames(1);
    EXPECT_EQ(engine_.noticeTime(), GetParam().atFirstPassedOver ? firstPassedOver : engine_.time()) << GetParam().what;
    Frames(1);
    EXPECT_EQ(engine_.noticeTime(), engine_.time()) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoticeTimeTest,
    ::testing::Values(Noticed{"nothing", [](engine::Engine&) {}, true},
                      Noticed{"a tap", [](engine::Engine& e) { e.Tap(*e.Find("holder")); }, false},
                      Noticed{"the Back key", [](engine::Engine& e) { e.PressBack(); }, false},
                      Noticed{"queued work", [](engine::Engine& e) { e.mainThread().Post([] {}); }, false},
                      Noticed{"a body that moved",
                              [](engine::Engine& e) { e.Find("token")->SetPosition({5, 5, 0}); }, false},
                      Noticed{"an object shown", [](engine::Engine& e) { e.Find("hidden")->SetActive(true); }, false},
                      Noticed{"an awaited operation that ended",
                              [](engine::Engine& e) {
                                  struct Ended {
                                      bool ended() const { return true; }
                                  };
                                  e.activeScene()->Await(std::make_shared<Ended>(), [](const Ended&) {});
                              },
                              false}),
    [](const auto& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

// Only a contact area's move can change what a frame does; the rest is for the eye.
TEST_F(FrameSkipTest, AnObjectWithoutAContactAreaThatMovedIsNoReasonToRunTheNextFrame) {
    engine_.Find("holder")->SetPosition({5, 5, 0});
    EXPECT_EQ(Skip(10), 10);
}

TEST_F(FrameSkipTest, OnceTheChangesHaveRunTheSceneIsIdleAgain) {
    engine_.Find("token")->SetPosition({5, 5, 0});
    engine_.Find("hidden")->SetActive(true);
    Frames(1);
    EXPECT_EQ(Skip(10), 10);
}

}  // namespace
