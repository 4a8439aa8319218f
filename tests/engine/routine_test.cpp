/*
 * Checks the engine's coroutine routines against virtual time. RoutineTest::Load builds scene A
 * around one Timeline, whose coroutines note when their steps ran; the tests start them by name,
 * step frames of a thirtieth of a second and compare the times. The last two tests turn to scene
 * changes: what is destroyed in which order, and when a requested load happens.
 */
#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace {

using testing_support::EngineTest;

// Records when each step of its routines ran, in virtual seconds.
class Timeline : public engine::Component {
public:
    std::vector<std::pair<std::string, double>> events;

    // mark is taken by value so that the routine keeps its own copy: the caller's temporary string
    // is gone by the time the wait ends.
    engine::Routine WaitThenMark(double seconds, std::string mark) {
        events.emplace_back(mark + " start", engine().time());
        co_await engine::Wait(seconds);
        events.emplace_back(mark, engine().time());
    }
    engine::Routine Frames(int count) {
        for (int i = 0; i < count; ++i) {
            events.emplace_back("frame", engine().time());
            co_await engine::NextFrame();
        }
    }
    engine::Routine Until(const bool* flag) {
        co_await engine::WaitUntil([flag] { return *flag; });
        events.emplace_back("until", engine().time());
    }
    long ownerUses = -1;
    // An owner in the routine's locals, its predicate watching through a plain pointer.
    engine::Routine HoldsAnOwner(const bool* flag) {
        // The predicate's raw pointer does not count as an owner, so use_count is 1 at the end
        // only if this local alone held the value through both waits.
        auto owner = std::make_shared<int>(7);
        co_await engine::WaitUntil([flag, raw = owner.get()] { return *flag && *raw == 7; });
        co_await engine::Wait(0.1);
        ownerUses = owner.use_count();
    }
    int destroyedLocals = 0;
    struct Guard {
        int* count;
        ~Guard() { ++*count; }
    };
    engine::Routine Forever() {
        // The loop never ends, so the guard's destructor runs only when the suspended routine
        // itself is destroyed.
        Guard guard{&destroyedLocals};
        while (true) co_await engine::NextFrame();
    }
};

class RoutineTest : public EngineTest {
protected:
    // The builder writes to a local, which works because LoadSceneNow runs it before returning.
    // The scene owns the Timeline, so the reference is good only until A unloads.
    Timeline& Load() {
        Timeline* timeline = nullptr;
        engine_.RegisterScene("A", [&timeline](engine::Scene& s) { timeline = &s.CreateObject("t").AddComponent<Timeline>(); });
        engine_.RegisterScene("B", [](engine::Scene& s) { s.CreateObject("b"); });
        engine_.LoadSceneNow("A");
        return *timeline;
    }
    double TimeOf(const Timeline& t, const std::string& mark) {
        for (const auto& [m, time] : t.events)
            if (m == mark) return time;
        // No virtual time is negative, so -1 can stand for a step that has not run.
        return -1;
    }
};

TEST_F(RoutineTest, FirstSegmentRunsAtOnceAndWaitsEndOnTheFirstFrameAtOrPastTheirLength) {
    auto& t = Load();
    // A wait is rounded up to whole frames: 0.25 s is 7.5 frames and ends on the 8th, while 0.8 s
    // is exactly 24 and must not slip to the 25th.
    const struct {
        double seconds;
        int frame;  // at 30 frames per second
    } cases[] = {{0.25, 8}, {0.28, 9}, {0.35, 11}, {0.8, 24}, {1.0, 30}};
    // All five share the name w and run side by side: a second start under a name does not replace
    // the first.
    for (const auto& c : cases) t.StartRoutine("w", t.WaitThenMark(c.seconds, std::to_string(c.seconds)));
    for (const auto& c : cases) EXPECT_EQ(TimeOf(t, std::to_string(c.seconds) + " start"), 0.0);
    Frames(30);
    for (const auto& c : cases)
        EXPECT_NEAR(TimeOf(t, std::to_string(c.seconds)), c.frame / 30.0, 1e-9) << c.seconds << " s";
}

TEST_F(RoutineTest, NextFrameResumesOncePerFrameAndWaitUntilWhenTheConditionHolds) {
    auto& t = Load();
    bool flag = false;
    t.StartRoutine("frames", t.Frames(3));
    t.StartRoutine("until", t.Until(&flag));
    Frames(5);
    EXPECT_EQ(std::count_if(t.events.begin(), t.events.end(), [](auto& e) { return e.first == "frame"; }), 3);
    EXPECT_EQ(TimeOf(t, "until"), -1);
    flag = true;
    Frames(1);
    EXPECT_NEAR(TimeOf(t, "until"), 6 / 30.0, 1e-9);
}

TEST_F(RoutineTest, AnOwnerKeptInTheRoutineLivesThroughItsWaits) {
    auto& t = Load();
    bool flag = false;
    t.StartRoutine("owner", t.HoldsAnOwner(&flag));
    Frames(2);
    flag = true;
    Frames(6);
    EXPECT_EQ(t.ownerUses, 1) << "the compiler must not release the routine's own shared pointer";
}

TEST_F(RoutineTest, UnloadingTheSceneCancelsItsRoutinesAndRunsTheirDestructors) {
    auto& t = Load();
    int* destroyed = &t.destroyedLocals;
    t.StartRoutine("forever", t.Forever());
    Frames(3);
    EXPECT_TRUE(engine_.activeScene()->IsRoutineRunning("forever"));
    EXPECT_EQ(*destroyed, 0);
    int observed = -1;
    // The counter lives in the component; read it just before the component goes.
    struct Probe : engine::Component {
        int* source;
        int* target;
        void OnDestroy() override { *target = *source; }
    };
    auto& probe = t.gameObject().AddComponent<Probe>();
    probe.source = destroyed;
    probe.target = &observed;
    engine_.LoadScene("B");
    Frames(1);
    EXPECT_EQ(engine_.activeScene()->name(), "B");
    // -1 would mean that OnDestroy never ran, 0 that it ran while the routine was still suspended.
    EXPECT_EQ(observed, 1) << "the routine's locals are destroyed before the components";
}

TEST_F(RoutineTest, LoadSceneTakesEffectAtTheEndOfTheFrameAndTheCallerGoesOn) {
    bool laterStepRan = false;
    engine_.RegisterScene("A", [&](engine::Scene& s) {
        auto& b = s.CreateObject("go").AddComponent<engine::Button>();
        b.AddListener([&] {
            engine_.LoadScene("B");
            // LoadScene only notes the request, so A is still active here. Unloading at once would
            // destroy the button whose listener is running.
            laterStepRan = engine_.activeScene()->name() == "A";
        });
    });
    engine_.RegisterScene("B", [](engine::Scene&) {});
    engine_.LoadSceneNow("A");
    engine_.Tap(*engine_.Find("go"));
    Frames(1);
    EXPECT_TRUE(laterStepRan);
    EXPECT_EQ(engine_.activeScene()->name(), "B");
}

}  // namespace
