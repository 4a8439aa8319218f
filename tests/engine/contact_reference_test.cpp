/*
 * Compares the engine's contact notices with a plain full retest over 400 frames of random
 * changes, for five seeds. The scene holds 24 squares, a ring and six moving tokens, each with a
 * Listener that writes what it touches into one shared list. In each frame the test makes its
 * changes, asks Reference what should begin, runs one engine frame and compares the two lists,
 * order included.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "support/engine_fixture.h"

// The contact pass retests only what moved or changed; it must tell exactly what testing
// every body against every area at every frame tells, in the same order.
namespace {

using testing_support::EngineTest;

// The engine creates the listeners without arguments, so they reach the current test's list
// through this pointer. SetUp must set it before the first frame runs.
std::vector<std::string>* heard = nullptr;

class Listener : public engine::Component {
public:
    void OnContactBegin(engine::GameObject& other) override { heard->push_back(gameObject().name + ">" + other.name); }
};

// Every body against every later body and every area, in object order.
class Reference {
public:
    // Returns the contacts that are new since the last call, as two entries each, one for either
    // side. It must be called once per frame, because it compares with what the previous call
    // found.
    std::vector<std::string> Step(const engine::Scene& scene) {
        std::vector<const engine::GameObject*> bodies, areas;
        for (const auto& o : scene.objects())
            if (o->contact() && o->activeInHierarchy()) (o->contact()->body ? bodies : areas).push_back(o.get());
        std::set<std::pair<int, int>> now;
        std::vector<std::string> begun;
        // The pair is noted even if it was touching before. Otherwise a lasting contact would be
        // forgotten and told again two frames later.
        auto consider = [&](const engine::GameObject* a, const engine::GameObject* b) {
            if (!engine::Overlaps(*a, *b)) return;
            now.insert({a->id(), b->id()});
            if (!touching_.contains({a->id(), b->id()})) {
                begun.push_back(a->name + ">" + b->name);
                begun.push_back(b->name + ">" + a->name);
            }
        };
        // This order is part of what is checked: a body meets the areas first, then the bodies
        // after it. Starting at i + 1 takes each pair of bodies once, and two areas are never
        // compared.
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            for (const auto* area : areas) consider(bodies[i], area);
            for (std::size_t j = i + 1; j < bodies.size(); ++j) consider(bodies[i], bodies[j]);
        }
        // Pairs that parted or went inactive drop out here, so they count as new when they meet
        // again.
        touching_ = std::move(now);
        return begun;
    }

private:
    std::set<std::pair<int, int>> touching_;
};

class ContactReferenceTest : public EngineTest, public ::testing::WithParamInterface<unsigned> {
protected:
    void SetUp() override {
        heard = &heard_;
        engine_.RegisterScene("A", [this](engine::Scene& s) {
            auto& board = s.CreateObject("board");
            for (int i = 0; i < 24; ++i) {
                auto& square = s.CreateObject("square" + std::to_string(i), &board);
                // Six squares to a row, 40 apart: square 7 stands at x = 40 * (7 % 6) = 40 and y =
                // 40 * (7 / 6) = 40. As the boxes are 40 wide, neighbours share an edge.
                square.SetPosition({40.0f * static_cast<float>(i % 6), 40.0f * static_cast<float>(i / 6), 0});
                square.SetContact(engine::ContactArea{engine::ContactArea::Kind::Box, 40, 40, 0, false});
                square.AddComponent<Listener>();
                squares_.push_back(&square);
            }
            auto& ring = s.CreateObject("ring");  // a circle that is no body
            ring.SetPosition({100, 100, 0});
            ring.SetContact(engine::ContactArea{engine::ContactArea::Kind::Circle, 0, 0, 30, false});
            ring.AddComponent<Listener>();
            // The ring becomes entry 24, so pick(25) below can choose it along with the squares.
            squares_.push_back(&ring);
            for (int i = 0; i < 6; ++i) {
                auto& token = s.CreateObject("token" + std::to_string(i));
                // Tokens 2 and 5 are boxes and the other four are circles, so both shapes of body
                // are tried.
                if (i % 3 == 2) token.SetContact(engine::ContactArea{engine::ContactArea::Kind::Box, 30, 20, 0, true});
                else token.SetContact(engine::ContactArea{engine::ContactArea::Kind::Circle, 0, 0, 15, true});
                token.AddComponent<Listener>();
                tokens_.push_back(&token);
            }
        });
        engine_.LoadSceneNow("A");
    }

    std::vector<std::string> heard_;
    std::vector<engine::GameObject*> squares_;
    std::vector<engine::GameObject*> tokens_;
};

TEST_P(ContactReferenceTest, RandomMovesAndActivityChangesTellWhatAFullRetestTells) {
    std::mt19937 random(GetParam());
    // Gives 0 to n - 1, so pick(6) is a valid token index.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    auto spot = [&] {
        // Often exactly on a square, sometimes on an edge or a corner, sometimes off the board.
        const float x = 20.0f * static_cast<float>(pick(14) - 1);
        const float y = 20.0f * static_cast<float>(pick(10) - 1);
        return engine::Vec3{x, y, 0};
    };
    Reference reference;
    auto& scene = *engine_.activeScene();
    std::size_t told = 0;
    for (int frame = 0; frame < 400; ++frame) {
        // Between none and three changes, so some frames test that nothing is told when nothing
        // moved.
        const int changes = pick(4);
        for (int c = 0; c < changes; ++c) {
            switch (pick(10)) {
                case 0: tokens_[pick(6)]->SetActive(pick(2) == 0); break;
                case 1: squares_[pick(25)]->SetActive(pick(3) != 0); break;
                // The squares are children of the board, so this one call takes all 24 out of the
                // contact pass or brings the active ones back.
                case 2: engine_.Find("board")->SetActive(pick(4) != 0); break;
                case 3: squares_[pick(25)]->SetPosition(spot()); break;
                case 4: {
                    // Moves of an object without an area go unnoted: one given back must still tell.
                    auto& token = *tokens_[pick(6)];
                    if (token.contact()) token.SetContact(std::nullopt);
                    else token.SetContact(engine::ContactArea{engine::ContactArea::Kind::Circle, 0, 0, 15, true});
                    break;
                }
                // Five of the ten picks land here, so half of the changes are token moves.
                default: tokens_[pick(6)]->SetPosition(spot()); break;
            }
        }
        // The reference has to look after the changes and before the frame, so that both sides
        // judge the same positions.
        const auto expected = reference.Step(scene);
        heard_.clear();
        Frames(1);
        ASSERT_EQ(heard_, expected) << "frame " << frame;
        told += heard_.size();
    }
    // Each contact adds two entries, so this asks for more than 100 contacts. Without it, two
    // empty lists could agree in every frame and prove nothing.
    EXPECT_GT(told, 200u);  // the scenario makes and breaks many contacts
}

INSTANTIATE_TEST_SUITE_P(Seeds, ContactReferenceTest, ::testing::Values(1u, 2u, 3u, 4u, 5u));

}  // namespace
