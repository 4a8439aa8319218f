/*
 * Steps a small engine frame by frame and checks when it calls component handlers, hands out audio
 * plays, runs posted work, polls awaited operations and counts scene loads. Probe components
 * append their callbacks to one journal at namespace scope, which LifecycleTest empties in SetUp
 * and reads as events_. Scenes are registered as builder functions first; LoadSceneNow builds one
 * at once, while LoadScene waits for a frame to run. AwaitTest and SceneLoadCountTest use empty
 * scenes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "support/engine_fixture.h"

namespace {

using testing_support::EngineTest;

// Outlives the fixture's engine, whose scene reports its destruction after the test body.
std::vector<std::string> journalStorage;
std::vector<std::string>* journal = &journalStorage;

class Probe : public engine::Component {
public:
    explicit Probe(std::string name) : name_(std::move(name)) {}
    void Awake() override { journal->push_back(name_ + " awake"); }
    void Start() override { journal->push_back(name_ + " start"); }
    void Update() override { journal->push_back(name_ + " update"); }
    void OnApplicationQuit() override { journal->push_back(name_ + " quit"); }
    void OnDestroy() override { journal->push_back(name_ + " destroy"); }

private:
    std::string name_;
};

class LifecycleTest : public EngineTest {
protected:
    // The journal outlives each test, and a fixture's engine still adds destroy entries after its
    // test body, so it has to be emptied before a test rather than after one.
    void SetUp() override {
        journal->clear();
        engine_.RegisterScene("A", [](engine::Scene& s) {
            s.CreateObject("a").AddComponent<Probe>("a");
            auto& hidden = s.CreateObject("b");
            hidden.AddComponent<Probe>("b");
            hidden.SetActive(false);
        });
        engine_.RegisterScene("B", [](engine::Scene&) {});
    }
    std::vector<std::string>& events_ = journalStorage;
};

TEST_F(LifecycleTest, AwakeAfterAuthoringStartOnFirstActiveFrameThenUpdates) {
    engine_.LoadSceneNow("A");
    EXPECT_EQ(events_, (std::vector<std::string>{"a awake", "b awake"}));
    Frames(2);
    // The first frame gives a's start and first update, the second only an update. b is awake but
    // hidden, so it adds nothing.
    EXPECT_EQ(events_, (std::vector<std::string>{"a awake", "b awake", "a start", "a update", "a update"}));
    events_.clear();
    engine_.Find("b")->SetActive(true);
    Frames(1);
    // b's start comes before a's update although a was created first: pending starts run ahead of
    // the frame's updates.
    EXPECT_EQ(events_, (std::vector<std::string>{"b start", "a update", "b update"}));
}

// Start runs in the first frame in which a component is enabled and its object and every
// parent of it are active, in creation order, whatever order the changes came in.
TEST_F(LifecycleTest, StartsFollowActivityThroughParentsAndEnabledFlags) {
    struct Starter : engine::Component {
        void Start() override { journal->push_back(gameObject().name + " start"); }
    };
    std::vector<engine::GameObject*> objects;
    std::vector<Starter*> starters;
    engine_.RegisterScene("Tree", [&](engine::Scene& s) {
        // root > mid > leaf, twice, each with two components; some hidden before their
        // components come, some after, some components disabled.
        for (int tree = 0; tree < 2; ++tree) {
            engine::GameObject* parent = nullptr;
            for (const char* level : {"root", "mid", "leaf"}) {
                auto& o = s.CreateObject(level + std::to_string(tree), parent);
                // objects.size() is the index of the object being made, since it is pushed further
                // down. Even ones are hidden: root0 and leaf0 (0 and 2) before their components,
                // mid1 (4) after them.
                const bool hidden = objects.size() % 2 == 0;
                if (hidden && tree == 0) o.SetActive(false);
                for (int n = 0; n < 2; ++n) starters.push_back(&o.AddComponent<Starter>());
                if (hidden && tree == 1) o.SetActive(false);
                objects.push_back(&o);
                parent = &o;
            }
        }
        for (std::size_t i = 1; i < starters.size(); i += 3) starters[i]->SetEnabled(false);
    });
    engine_.LoadSceneNow("Tree");
    std::mt19937 random(7);
    std::vector<bool> started(starters.size(), false);
    for (int frame = 0; frame < 60; ++frame) {
        const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
        for (int change = 0; change < 2; ++change) {
            // Two of three draws switch on, which lets all twelve starters run at some point in
            // the 60 frames, as the last check demands.
            if (pick(2) == 0) objects[pick(objects.size())]->SetActive(pick(3) != 0);
            else starters[pick(starters.size())]->SetEnabled(pick(3) != 0);
        }
        // A model of the rule, worked out after both changes and before the frame: something
        // switched on and off again in between gives no start, and started keeps a component from
        // being expected twice.
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < starters.size(); ++i)
            if (!started[i] && starters[i]->enabled() && starters[i]->gameObject().activeInHierarchy()) {
                started[i] = true;
                expected.push_back(starters[i]->gameObject().name + " start");
            }
        journal->clear();
        Frames(1);
        ASSERT_EQ(*journal, expected) << "frame " << frame;
    }
    EXPECT_EQ(std::count(started.begin(), started.end(), true), static_cast<long>(starters.size()));
}

TEST_F(LifecycleTest, PlaysAreTakenInOrderByLabelOrClipAndDroppedOnesAreNotTakenLater) {
    engine::AudioSource* named = nullptr;
    engine::AudioSource* unnamed = nullptr;
    engine_.RegisterScene("Sounds", [&](engine::Scene& s) {
        auto& o = s.CreateObject("speaker");
        named = &o.AddComponent<engine::AudioSource>("dice.wav", false, false, 1.0f);
        named->label = "diceAudioSourceWithALongName";
        unnamed = &o.AddComponent<engine::AudioSource>("piece.wav", false, false, 1.0f);
    });
    engine_.LoadSceneNow("Sounds");
    named->Play();
    unnamed->Play();
    named->Play();
    // An entry is the label where one is set and the clip name otherwise. Repeats stay, in the
    // order of the Play calls.
    EXPECT_EQ(engine_.TakePlays(), (std::vector<std::string>{"diceAudioSourceWithALongName", "piece.wav",
                                                             "diceAudioSourceWithALongName"}));
    EXPECT_TRUE(engine_.TakePlays().empty());
    unnamed->Play();
    engine_.DropPlays();
    named->Play();
    EXPECT_EQ(engine_.TakePlays(), (std::vector<std::string>{"diceAudioSourceWithALongName"}));
}

TEST_F(LifecycleTest, QuitRunsEveryQuitHandlerOnceAndSavesTheStore) {
    engine_.LoadSceneNow("A");
    Frames(1);
    engine_.store().SetInt("coin", 42);
    events_.clear();
    engine_.Quit();
    // The second call must add nothing. b gets its quit handler although it is hidden and was
    // never started.
    engine_.Quit();
    EXPECT_EQ(events_, (std::vector<std::string>{"a quit", "b quit"}));
    EXPECT_TRUE(engine_.quitRequested());
    EXPECT_EQ(engine::KeyValueStore(dir_.path() / "preferences.json", engine_.log()).GetInt("coin"), 42);
}

TEST_F(LifecycleTest, WorkPostedFromAnotherThreadRunsOnTheMainThreadAtTheNextFrame) {
    engine_.LoadSceneNow("A");
    const auto mainThread = std::this_thread::get_id();
    std::thread::id ranOn;
    std::thread worker([&] { engine_.mainThread().Post([&] { ranOn = std::this_thread::get_id(); }); });
    // Joining first means the work has been queued, so the default id below shows work that has
    // not run yet, not a worker that has not got that far.
    worker.join();
    EXPECT_EQ(ranOn, std::thread::id());
    Frames(1);
    EXPECT_EQ(ranOn, mainThread);
}

TEST_F(LifecycleTest, RiggedValuesComeFirstAndOutOfRangeOnesAreSkipped) {
    engine_.rigged().Push(6);
    engine_.rigged().Push(9);
    engine_.rigged().Push(2);
    // Range excludes its upper bound, so 6 passes, 9 is used up without being returned and the
    // second call gives 2. With the queue empty the draws are ordinary ones.
    auto random = engine_.MakeRandom();
    EXPECT_EQ(random.Range(1, 7), 6);
    EXPECT_EQ(random.Range(1, 7), 2);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(random.Range(1, 7));
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5, 6}));
}

}  // namespace

namespace {

// An operation as the online client hands it out: it ends later, on the main thread.
struct Operation {
    bool ended() const { return done; }
    // A plain bool is enough because the tests set it on the main thread, either through the
    // hand-over queue or before awaiting.
    bool done = false;
};

class AwaitTest : public EngineTest {
protected:
    void SetUp() override {
        engine_.RegisterScene("A", [](engine::Scene&) {});
        engine_.RegisterScene("B", [](engine::Scene&) {});
        engine_.LoadSceneNow("A");
    }
};

TEST_F(AwaitTest, TheHandlerRunsOnceInTheFirstFrameAfterTheOperationEnded) {
    auto op = std::make_shared<Operation>();
    std::vector<long> ranIn;
    // The count is taken inside the handler, so ranIn tells both the frame and how often it ran.
    // Two frames pass unfinished; the post then makes frame 3 the first that sees done set.
    engine_.activeScene()->Await(op, [&](const Operation&) { ranIn.push_back(engine_.frameCount()); });
    Frames(2);
    EXPECT_TRUE(ranIn.empty());
    // Ends as the client's completion does: posted from a worker, run by the hand-over queue.
    std::thread([&] { engine_.mainThread().Post([op] { op->done = true; }); }).join();
    Frames(3);
    EXPECT_EQ(ranIn, std::vector<long>{3}) << "in the frame whose hand-over queue ended it, and only once";
    EXPECT_EQ(engine_.activeScene()->awaiting(), 0u);
}

TEST_F(AwaitTest, AScenesHandlersAreDroppedWhenItUnloadsFirstAndTheOperationIsHeldUntilThen) {
    auto op = std::make_shared<Operation>();
    std::weak_ptr<Operation> watched = op;
    int calls = 0;
    // Moved in, so the scene holds the only strong reference and watched expires exactly when the
    // scene lets go.
    engine_.activeScene()->Await(std::move(op), [&calls](const Operation&) { ++calls; });
    EXPECT_FALSE(watched.expired()) << "the scene keeps the operation while it waits";
    engine_.LoadScene("B");
    Frames(1);
    EXPECT_TRUE(watched.expired());
    Frames(2);
    EXPECT_EQ(calls, 0);
}

TEST_F(AwaitTest, AHandlerMayAwaitAgain) {
    auto first = std::make_shared<Operation>(Operation{true});
    auto second = std::make_shared<Operation>(Operation{true});
    std::vector<int> order;
    engine::Scene& scene = *engine_.activeScene();
    scene.Await(first, [&](const Operation&) {
        order.push_back(1);
        // Registered from inside a running handler. second has already ended, yet its own handler
        // waits for the following frame instead of running in the same one.
        scene.Await(second, [&](const Operation&) { order.push_back(2); });
    });
    Frames(1);
    EXPECT_EQ(order, std::vector<int>{1});
    Frames(1);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

}  // namespace

namespace {

class SceneLoadCountTest : public EngineTest {};

TEST_F(SceneLoadCountTest, EveryLoadCountsAlsoOfTheSceneAlreadyShown) {
    engine_.RegisterScene("A", [](engine::Scene&) {});
    const long before = engine_.sceneLoads();
    engine_.LoadSceneNow("A");
    engine_.LoadScene("A");
    Frames(1);
    engine_.LoadScene("A");
    engine_.LoadScene("A");  // one load a frame, however often it was asked
    Frames(1);
    // LoadSceneNow counts one, the first LoadScene one, and the two requests made before the last
    // frame one together.
    EXPECT_EQ(engine_.sceneLoads(), before + 3);
}

}  // namespace
